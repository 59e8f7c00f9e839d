#!/usr/bin/env bash
# Builds the Windows demo: build-windows/demo.exe, cross-compiled with MinGW-w64 and linked
# statically against libraries built from Debian's sources (scripts/build-windows-deps.sh),
# and build-windows/demo-windows.zip, which holds one folder "demo" with demo.exe and the
# demo's data files beside it, so that a double-click on demo.exe finds them. The data are
# made by the tools of the native build in build/ (host programs), the same files as on Linux.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --windows

deps=$(bash scripts/build-windows-deps.sh)

# The data: the native build's generators, run on this machine (a build folder of its own
# needs nothing more than the run command's).
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_TOOLS=OFF -DDEMO_TESTS=OFF
fi
cmake --build build --target data music -j"$(nproc)"

cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/scripts/mingw-w64-x86_64.cmake" -DWINDOWS_DEPS_PREFIX="$deps"
cmake --build build-windows -j"$(nproc)"

# The zip, made under a temporary name and renamed when complete.
stage=$(mktemp -d build-windows/.zip-XXXXXX)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/demo"
cp build-windows/demo.exe "$stage/demo/"
cp build/data/* "$stage/demo/"
(cd "$stage" && zip -q -X -r demo-windows.zip demo)
mv "$stage/demo-windows.zip" build-windows/demo-windows.zip
echo "build-windows: $(stat -c %s build-windows/demo.exe) bytes build-windows/demo.exe," \
     "$(stat -c %s build-windows/demo-windows.zip) bytes build-windows/demo-windows.zip"
