#!/bin/sh
# Set-up, then the main job: a picture file made from the bundled sample and
# shown on the simulated VGA, and on every machine in one sheet; prints where
# the screenshot and the sheet went.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
build/selfshow make samples/sample.png -o build/sample.exe
# The picture waits for a key; with none scripted, Enter ends it (code 13).
code=0
build/selfshow run --machine vga --screenshot build/sample-vga.png build/sample.exe || code=$?
echo "return code: $code"
echo "screenshot: $(pwd)/build/sample-vga.png"
build/selfshow preview build/sample.exe -o build/sample-preview.png >/dev/null
echo "every machine: $(pwd)/build/sample-preview.png"
