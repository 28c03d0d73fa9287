#!/bin/sh
# Set-up, then every test (the DOS ones run the files in dosbox under Xvfb).
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
