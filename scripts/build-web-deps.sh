#!/usr/bin/env bash
# Builds the libraries that the browser build links - zlib, libpng, libjpeg-turbo (6b
# interface, no SIMD), libogg and libvorbis - with Emscripten from Debian's own source
# packages, once, into a cache folder; and keeps the two files of Debian's libglu source that
# give the browser build gluBuild2DMipmaps, gluScaleImage and a working gluLookAt (mipmap.c
# and project.c, in src/glu/; the web build compiles them with its GL substitutes).
#
# Usage: build-web-deps.sh [--help]
# Prints the folder that holds include/, lib/ and src/ as its last line. The cache is
# ${DEMO_WEB_DEPS_CACHE:-~/.cache/demo-web-deps}/<key>, where the key changes with this script,
# the sources helper and the Emscripten version; a finished build is reused, a half-built one
# never is.
#
# The sources come through apt-get source, with deb-src entries made from this machine's own
# apt sources in a private apt folder (scripts/cross-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ "${1:-}" = "--help" ]; then
  sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
if [ $# -gt 0 ]; then
  echo "build-web-deps: unknown argument '$1' (try --help)" >&2
  exit 1
fi

# Debian's emcc runs its tools under node; a newer node on PATH than Debian's needs Debian's
# modules, and CMake's checks of the cross-compiled programs need node to run them.
export NODE_PATH=/usr/share/nodejs
emulator="/usr/bin/node;--no-experimental-fetch"

log_name=build-web-deps
# shellcheck source=scripts/cross-deps.sh
source "$root/scripts/cross-deps.sh"
# The key: this script, the shared part and the compiler's version.
use_cache "${DEMO_WEB_DEPS_CACHE:-$HOME/.cache/demo-web-deps}" "$0" "$root/scripts/cross-deps.sh" \
  < <(emcc --version 2>/dev/null | head -1)

# --- Sources -----------------------------------------------------------------------------
open_debian_sources

failed() {
  tail -30 "$work/$1.log" >&2
  echo "build-web-deps: building $1 failed" >&2
  exit 1
}

cmake_build() {
  local name=$1 dir=$2
  shift 2
  echo "build-web-deps: building $name" >&2
  emcmake cmake -S "$dir" -B "$work/build/$name" -G "Unix Makefiles" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$staging" \
    -DCMAKE_PREFIX_PATH="$staging" -DCMAKE_FIND_ROOT_PATH="$staging" \
    -DBUILD_SHARED_LIBS=OFF "$@" > "$work/$name.log" 2>&1 &&
  cmake --build "$work/build/$name" -j"$jobs" >> "$work/$name.log" 2>&1 &&
  cmake --install "$work/build/$name" >> "$work/$name.log" 2>&1 || failed "$name"
}

for p in zlib libpng1.6 libjpeg-turbo libogg libvorbis; do fetch_source "$p"; done
# Only upstream files are wanted from libglu, and this machine's archive serves its
# .orig.tar.gz but not the Debian .diff.gz beside it.
fetch_upstream libglu

# --- Build -------------------------------------------------------------------------------
# zlib's Debian source lacks a file that its CMake build wants: its configure script builds it.
echo "build-web-deps: building zlib" >&2
(cd "$(source_dir zlib)" && emconfigure ./configure --static --prefix="$staging" &&
 emmake make -j"$jobs" libz.a && emmake make install) > "$work/zlib.log" 2>&1 || failed zlib
cmake_build libpng "$(source_dir libpng1.6)" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_INCLUDE_DIR="$staging/include" -DZLIB_LIBRARY="$staging/lib/libz.a"
cmake_build libjpeg-turbo "$(source_dir libjpeg-turbo)" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=0 -DWITH_TURBOJPEG=OFF \
  -DWITH_JPEG7=OFF -DWITH_JPEG8=OFF
cmake_build libogg "$(source_dir libogg)" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
cmake_build libvorbis "$(source_dir libvorbis)" -DBUILD_TESTING=OFF \
  -DOGG_INCLUDE_DIR="$staging/include" -DOGG_LIBRARY="$staging/lib/libogg.a"

glu=$(source_dir glu)
mkdir -p "$staging/src/glu"
cp "$glu/src/libutil/mipmap.c" "$glu/src/libutil/project.c" "$glu/src/libutil/gluint.h" \
   "$staging/src/glu/"
rm -rf "$staging/bin" "$staging/share"

finish_cache
