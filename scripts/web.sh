#!/bin/sh
# Builds the web page into build-web/site/ (static files only): installs
# Debian's emscripten when it is missing, builds the command (whose DOS
# viewer the page's pictures carry), the C libraries from Debian's source
# packages (web/deps/build.sh) and the WebAssembly module. Arguments go to
# cmake.
#   sh scripts/web.sh [CMAKE-OPTION ...]
set -eu
cd "$(dirname "$0")/.."
sh scripts/install_packages.sh emscripten node-acorn binaryen dpkg-dev
sh scripts/setup.sh
# The page's fonts are compiled in, written from the command's.
cmake --build build --target console_glyph_rows
# emcc runs its tools under node, which finds acorn there.
export NODE_PATH=/usr/share/nodejs
sh web/deps/build.sh build-web/deps
prefix=$(pwd)/build-web/deps/prefix
emcmake cmake -S . -B build-web/cmake -DCMAKE_BUILD_TYPE=Release \
  -DSELFSHOW_NATIVE_BUILD="$(pwd)/build" -DSELFSHOW_SITE="$(pwd)/build-web/site" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" "$@" >/dev/null
cmake --build build-web/cmake -j "$(nproc)"
echo "the page is in build-web/site; serve it with:"
echo "  python3 -m http.server -d build-web/site --bind 127.0.0.1"
