#!/bin/sh
# Installs what building and running the command need from Debian's packages
# and builds into build/: the command alone on a fresh build/, which keeps the
# tests once scripts/test.sh has configured them. Arguments go to cmake.
#   sh scripts/setup.sh [CMAKE-OPTION ...]
set -eu
cd "$(dirname "$0")/.."
sh scripts/install_packages.sh cmake g++ make binutils pkg-config python3 help2man \
   libpng-dev zlib1g-dev libdeflate-dev libgif-dev libvips-dev libimagequant-dev \
   libsdl2-dev libx86emu-dev libcli11-dev nlohmann-json3-dev console-setup-linux

testing=""
[ -f build/CMakeCache.txt ] || testing="-DBUILD_TESTING=OFF"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $testing "$@"
cmake --build build -j "$(nproc)"
