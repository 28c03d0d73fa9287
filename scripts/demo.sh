#!/bin/sh
# Set-up, then the main job: a picture file made from the bundled photo and
# shown on the simulated PC (a VESA super VGA), and on every machine in one
# sheet; prints where the screenshot and the sheet went.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
build/selfshow make samples/photo.jpg -o build/sample.exe
# The picture waits for a key; with none scripted, Enter ends it (code 13).
code=0
build/selfshow run --screenshot build/sample.png build/sample.exe || code=$?
echo "return code: $code"
echo "screenshot: $(pwd)/build/sample.png"
build/selfshow preview build/sample.exe -o build/sample-preview.png >/dev/null
echo "every machine: $(pwd)/build/sample-preview.png"
