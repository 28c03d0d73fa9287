#!/bin/sh
# Builds the C libraries of the browser build as static WebAssembly libraries
# from Debian bookworm's source packages:
#   sh web/deps/build.sh OUT
# OUT/prefix/include and OUT/prefix/lib get the headers and libz.a, libpng.a
# (libpng16.a), libgif.a, libdeflate.a, libimagequant.a and libx86emu.a.
#
# Needs Debian's emscripten, node-acorn and binaryen (emcc, emar) and dpkg-dev
# (dpkg-source, patch). Works as any user: apt runs with sources, index lists,
# state and cache of its own under OUT/apt, so the machine's apt sources and
# lists are neither used nor changed (its apt.conf settings, a proxy say, still
# apply). apt checks the signed Release files and each downloaded file against
# them. A second run with everything built does nothing.
#
# Each package comes at the newest version the three bookworm suites give;
# where a mirror does not serve that version's files, at bookworm's own; and
# where it serves the upstream tarball but not Debian's part of the source,
# that (checked) tarball is unpacked without Debian's changes, with a warning.
#
# Sources are compiled directly with emcc -c (no configure), -O2; libimagequant,
# the hot path of making a picture, with its own -O3 flags, no OpenMP, and
# -msimd128: vectorised, quantising and remapping a 640x480 photo in node takes
# 255 ms instead of 275 (its SSE path through -msse gains 5 ms more but needs
# its source changed). The module linking it then needs WebAssembly SIMD.
set -eu

[ $# -eq 1 ] || { echo "usage: sh web/deps/build.sh OUT" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
prefix=$out/prefix
src=$out/src
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

libs="libz.a libpng.a libgif.a libdeflate.a libimagequant.a libx86emu.a"
built=yes
for lib in $libs; do [ -f "$prefix/lib/$lib" ] || built=no; done
[ $built = no ] || exit 0

# --- fetching -----------------------------------------------------------------
apt=$out/apt
# Downloads run as the calling user: apt's own download user could not write
# into OUT.
aptopts="-o Dir::Etc::SourceList=$apt/sources.list
 -o Dir::Etc::SourceParts=$apt/sources.list.d
 -o Dir::Etc::Preferences=$apt/preferences
 -o Dir::Etc::PreferencesParts=$apt/preferences.d
 -o Dir::State=$apt/state -o Dir::State::Lists=$apt/lists
 -o Dir::Cache=$apt/cache -o APT::Sandbox::User=$(id -un)"

fetch() { # PACKAGE: unpacks its source into $src/PACKAGE (whole or not at all)
    pkg=$1
    [ -d "$src/$pkg" ] && return 0
    dl=$apt/download/$pkg
    rm -rf "$src/$pkg.part"
    for which in "$pkg" "$pkg/bookworm"; do
        rm -rf "$dl" && mkdir -p "$dl"
        if (cd "$dl" && apt-get $aptopts -qq source --download-only --only-source "$which") \
            >"$dl/apt.log" 2>&1; then
            # The .dsc's hashes came from the signed index; dpkg-source checks
            # the other files against it (gpgv may lack the uploader's key).
            dpkg-source -q -x "$dl"/*.dsc "$src/$pkg.part" >"$dl/dpkg-source.log" 2>&1 ||
                { cat "$dl/dpkg-source.log" >&2; exit 1; }
            sed -n 's/^Version: //p' "$dl"/*.dsc >"$src/$pkg.version"
            mv "$src/$pkg.part" "$src/$pkg"
            return 0
        fi
        [ "$which" != "$pkg" ] ||
            echo "warning: $pkg: its newest version could not be fetched; taking bookworm's own" >&2
    done
    for orig in "$dl"/*.orig.tar.*; do
        [ -f "$orig" ] || { cat "$dl/apt.log" >&2; exit 1; }
        echo "warning: $pkg: Debian's part of the source could not be fetched; building $(basename "$orig") as released upstream" >&2
        mkdir -p "$src/$pkg.part"
        tar -xf "$orig" -C "$src/$pkg.part" --strip-components=1
        basename "$orig" | sed 's/^[^_]*_\(.*\)\.orig\.tar\..*/\1 (upstream)/' >"$src/$pkg.version"
        mv "$src/$pkg.part" "$src/$pkg"
        return 0
    done
}

packages="zlib libpng1.6 giflib libdeflate libimagequant libx86emu"
missing=no
for pkg in $packages; do [ -d "$src/$pkg" ] || missing=yes; done
if [ $missing = yes ]; then
    mkdir -p "$apt/sources.list.d" "$apt/preferences.d" "$apt/state" \
             "$apt/lists/partial" "$apt/cache/archives/partial" "$src"
    key=/usr/share/keyrings/debian-archive-keyring.gpg
    cat >"$apt/sources.list" <<EOF
deb-src [signed-by=$key] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$key] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$key] http://deb.debian.org/debian-security bookworm-security main
EOF
    apt-get $aptopts -qq update
    for pkg in $packages; do fetch "$pkg"; done
fi
for pkg in $packages; do echo "$pkg $(cat "$src/$pkg.version")"; done

# --- building -----------------------------------------------------------------
mkdir -p "$prefix/include" "$prefix/lib"
jobs=$(nproc 2>/dev/null || echo 4)

# LIB DIR FLAGS FILE...: compiles FILEs (relative to DIR) in parallel into
# $prefix/lib/LIB; an object is named after its path, as some share a name.
archive() {
    lib=$1 dir=$2 flags=$3
    shift 3
    obj=$out/obj/${lib%.a}
    rm -rf "$obj" && mkdir -p "$obj"
    (cd "$dir" && printf '%s\n' "$@" | xargs -P "$jobs" -n 1 sh -c \
        'exec emcc $1 -c "$3" -o "$2/$(echo "${3%.c}" | tr / _).o"' sh "$flags" "$obj")
    rm -f "$prefix/lib/$lib"
    emar rcs "$prefix/lib/$lib" "$obj"/*.o
}

d=$src/zlib
cp "$d/zlib.h" "$d/zconf.h" "$prefix/include/"
archive libz.a "$d" "-O2 -DHAVE_UNISTD_H" adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c \
    gzread.c gzwrite.c infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c

d=$src/libpng1.6
cp "$d/scripts/pnglibconf.h.prebuilt" "$d/pnglibconf.h"
cp "$d/png.h" "$d/pngconf.h" "$d/pnglibconf.h" "$prefix/include/"
archive libpng16.a "$d" "-O2 -I$prefix/include" png.c pngerror.c pngget.c pngmem.c \
    pngpread.c pngread.c pngrio.c pngrtran.c pngrutil.c pngset.c pngtrans.c pngwio.c \
    pngwrite.c pngwtran.c pngwutil.c
ln -sf libpng16.a "$prefix/lib/libpng.a"

d=$src/giflib
cp "$d/gif_lib.h" "$prefix/include/"
archive libgif.a "$d" "-O2" dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c \
    gif_hash.c openbsd-reallocarray.c quantize.c

d=$src/libdeflate
cp "$d/libdeflate.h" "$prefix/include/"
archive libdeflate.a "$d" "-O2 -I." $(cd "$d" && echo lib/*.c)

d=$src/libimagequant
cp "$d/libimagequant.h" "$prefix/include/"
archive libimagequant.a "$d" "-O3 -DNDEBUG -fno-math-errno -funroll-loops -msimd128" \
    pam.c mediancut.c blur.c mempool.c kmeans.c nearest.c libimagequant.c

d=$src/libx86emu
[ -f "$d/.no-port-io" ] || { patch -s -d "$d" -p1 <"$here/x86emu-no-port-io.patch" && : >"$d/.no-port-io"; }
cp "$d/include/x86emu.h" "$prefix/include/"
archive libx86emu.a "$d" "-O2" api.c decode.c mem.c ops.c ops2.c prim_ops.c
