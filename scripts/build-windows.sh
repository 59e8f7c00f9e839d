#!/usr/bin/env bash
# Builds the Windows demo: build-windows/demo.exe, cross-compiled with MinGW-w64 and linked
# statically against libraries built from Debian's sources (scripts/build-windows-deps.sh),
# and build-windows/demo-windows.zip, which holds one folder "demo" with demo.exe and the
# demo's data files beside it, so that a double-click on demo.exe finds them. The data are
# made by the tools of the native build in build/ (host programs), the same files as on Linux;
# with --data DIR they are a maker's own, checked by build/demo-check first.
set -euo pipefail
cd "$(dirname "$0")/.."
release_script=build-windows.sh
source scripts/release-data.sh

release_usage=$(cat <<'USAGE'
usage: scripts/build-windows.sh [--data DIR] [--out FILE.zip]
Builds build-windows/demo.exe and the zip to hand on: one folder "demo" with demo.exe and the
demo's data files.
  --data DIR      ship the demo's files from DIR (a maker's own) instead of the build's; DIR is
                  checked by build/demo-check first, and a file that would stop the demo stops
                  the build, with nothing made
  --out FILE.zip  where the zip goes (default build-windows/demo-windows.zip)
USAGE
)
release_read_options "$@"
data=${release_option[--data]:-}
zip=${release_option[--out]:-build-windows/demo-windows.zip}
if [ -n "$data" ]; then release_check_data "$data"; fi

bash scripts/setup.sh --windows

deps=$(bash scripts/build-windows-deps.sh)

# The data: the native build's generators, run on this machine (a build folder of its own
# needs nothing more than the run command's); only the demo's files, by the build's list, as
# from a maker's folder (build/data may hold the player's saved frames too).
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_TOOLS=OFF -DDEMO_TESTS=OFF
fi
if [ -n "$data" ]; then
  release_data_files "$data"
else
  cmake --build build --target data music -j"$(nproc)"
  release_data_files build/data
fi

cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/scripts/mingw-w64-x86_64.cmake" -DWINDOWS_DEPS_PREFIX="$deps"
cmake --build build-windows -j"$(nproc)"

# The zip, made under a temporary name beside its place and renamed when complete.
mkdir -p "$(dirname "$zip")"
stage=$(mktemp -d "$(dirname "$zip")/.zip-XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/demo"
cp build-windows/demo.exe "$stage/demo/"
cp "${release_files[@]}" "$stage/demo/"
(cd "$stage" && zip -q -X -r demo-windows.zip demo)
mv "$stage/demo-windows.zip" "$zip"
echo "build-windows: $(stat -c %s build-windows/demo.exe) bytes build-windows/demo.exe," \
     "$(stat -c %s "$zip") bytes $zip"
