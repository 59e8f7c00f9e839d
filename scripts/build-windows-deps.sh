#!/usr/bin/env bash
# Cross-builds the libraries that demo.exe links statically - libjpeg-turbo (6b interface),
# libpng, libogg and libvorbis - for x86_64-w64-mingw32 from Debian's own source packages,
# once, into a cache folder. zlib comes ready-built from Debian (libz-mingw-w64-dev).
#
# Usage: build-windows-deps.sh [--help]
# Prints the folder that holds include/ and lib/ as its last line. The cache is
# ${DEMO_WINDOWS_DEPS_CACHE:-~/.cache/demo-windows-deps}/<key>, where the key changes with this
# script and the toolchain file; a finished build is reused, a half-built one never is.
#
# The sources come through apt-get source with deb-src entries made from this machine's own
# apt sources, kept in a private apt folder (scripts/cross-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ "${1:-}" = "--help" ]; then
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
if [ $# -gt 0 ]; then
  echo "build-windows-deps: unknown argument '$1' (try --help)" >&2
  exit 1
fi

toolchain=$root/scripts/mingw-w64-x86_64.cmake
log_name=build-windows-deps
# shellcheck source=scripts/cross-deps.sh
source "$root/scripts/cross-deps.sh"
# The key: this script, the shared part and the toolchain file.
use_cache "${DEMO_WINDOWS_DEPS_CACHE:-$HOME/.cache/demo-windows-deps}" "$0" \
  "$root/scripts/cross-deps.sh" "$toolchain" < /dev/null

# --- Sources -----------------------------------------------------------------------------
open_debian_sources

cmake_build() {
  local name=$1 dir=$2
  shift 2
  echo "build-windows-deps: building $name" >&2
  cmake -S "$dir" -B "$work/build/$name" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DWINDOWS_DEPS_PREFIX="$staging" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$staging" \
    -DBUILD_SHARED_LIBS=OFF "$@" > "$work/$name.log" 2>&1 &&
  cmake --build "$work/build/$name" -j"$jobs" >> "$work/$name.log" 2>&1 &&
  cmake --install "$work/build/$name" >> "$work/$name.log" 2>&1 || {
    tail -30 "$work/$name.log" >&2
    echo "build-windows-deps: building $name failed" >&2
    exit 1
  }
}

for p in libjpeg-turbo libpng1.6 libogg libvorbis; do fetch_source "$p"; done

# --- Build -------------------------------------------------------------------------------
mingw=/usr/x86_64-w64-mingw32
cmake_build libjpeg-turbo "$(source_dir libjpeg-turbo)" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
  -DWITH_JPEG7=OFF -DWITH_JPEG8=OFF
cmake_build libpng "$(source_dir libpng1.6)" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_INCLUDE_DIR="$mingw/include" -DZLIB_LIBRARY="$mingw/lib/libz.a"
cmake_build libogg "$(source_dir libogg)" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
cmake_build libvorbis "$(source_dir libvorbis)" -DBUILD_TESTING=OFF

# zlib beside the others, so that one folder holds everything the demo links.
cp "$mingw/lib/libz.a" "$staging/lib/"
cp "$mingw/include/zlib.h" "$mingw/include/zconf.h" "$staging/include/"
rm -rf "$staging/bin" "$staging/share"

finish_cache
