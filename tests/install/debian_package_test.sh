#!/bin/sh
# `cpack -G DEB` of the build: the package holds the installed files under
# /usr, and depends on the console fonts and on runtime libraries alone.
#   sh debian_package_test.sh BUILD-FOLDER
set -eu
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$scratch/cpack.log")"
set -- "$scratch"/selfshow_*.deb
[ -f "$1" ] || fail "no selfshow_*.deb in $(ls "$scratch")"
deb=$1

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
echo "$depends" | tr ',' '\n' | grep -qx ' *console-setup-linux' || fail "no console-setup-linux"
echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | while read -r package; do
  case $package in
    console-setup-linux) ;;
    *-dev) fail "a development package: $package" ;;
    lib*|zlib1g) ;;
    *) fail "not a runtime library: $package" ;;
  esac
done
dpkg-deb -I "$deb" >/dev/null || fail "dpkg-deb -I cannot read the package"

dpkg-deb -c "$deb" | awk '{print $6}' >"$scratch/files"
for file in ./usr/bin/selfshow ./usr/lib/selfshow/libselfshow_make.so ./usr/lib/selfshow/libselfshow_window.so \
            ./usr/share/man/man1/selfshow.1 ./usr/share/man/man1/selfshow-make.1 \
            ./usr/share/man/man1/selfshow-run.1 ./usr/share/bash-completion/completions/selfshow \
            ./usr/share/zsh/vendor-completions/_selfshow ./usr/share/doc/selfshow/LICENSE; do
  grep -qx "$file" "$scratch/files" || fail "not in the package: $file"
done
echo "package $(basename "$deb"): $(wc -l <"$scratch/files") entries"
