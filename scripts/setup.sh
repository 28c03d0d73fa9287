#!/bin/sh
# Installs what is missing from Debian's packages and builds into build/.
set -eu
cd "$(dirname "$0")/.."

packages="cmake g++ make binutils ccache libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libcli11-dev
          dosbox xvfb xdotool
          console-setup-linux zlib1g-dev libdeflate-dev libgif-dev imagemagick
          python3-pil
          libsdl2-dev libx11-dev
          chromium
          libvips-dev
          libimagequant-dev
          libx86emu-dev nlohmann-json3-dev
          python3-skimage pngquant
          clang libclang-rt-14-dev"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q $missing
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
