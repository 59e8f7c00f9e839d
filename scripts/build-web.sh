#!/usr/bin/env bash
# Builds the demo for the browser: build-web/ holds index.html (the page), demo.js and
# demo.wasm (the program, WebAssembly drawing through WebGL) and the demo's data files, which
# the page fetches; build-web/demo-web.zip holds the same in one folder "demo", ready for any
# static web host. The libraries come from Debian's sources (scripts/build-web-deps.sh), the
# data from the tools of the native build in build/ (the same files as on Linux).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --web

# Debian's emcc runs its tools under node, and a newer node on PATH needs Debian's modules.
export NODE_PATH=/usr/share/nodejs
deps=$(bash scripts/build-web-deps.sh)
jobs=${DEMO_BUILD_JOBS:-$(nproc)}

if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_TOOLS=OFF -DDEMO_TESTS=OFF
fi
cmake --build build --target data music -j"$jobs"

# A build made against other libraries (an older cache entry) starts afresh: CMake keeps the
# paths it found.
if [ "$(cat build-web/program/deps-prefix 2>/dev/null)" != "$deps" ]; then
  rm -rf build-web/program
fi
mkdir -p build-web
emcmake cmake -S . -B build-web/program -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CROSSCOMPILING_EMULATOR="/usr/bin/node;--no-experimental-fetch" \
  -DWEB_DEPS_PREFIX="$deps" > build-web/configure.log 2>&1 ||
  { tail -30 build-web/configure.log >&2; exit 1; }
echo "$deps" > build-web/program/deps-prefix
cmake --build build-web/program -j"$jobs"

# The site: the page, the program and the demo's data files (the build lists them; the data
# folder may hold other files), each copied whole.
site=build-web
mapfile -t names < build/data-files.txt
data=("${names[@]/#/build/data/}")
cp platform/web/index.html "$site/"
cp build-web/program/demo.js build-web/program/demo.wasm "$site/"
cp "${data[@]}" "$site/"

# The zip, made under a temporary name and renamed when complete.
stage=$(mktemp -d build-web/.zip-XXXXXX)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/demo"
cp "$site/index.html" "$site/demo.js" "$site/demo.wasm" "${data[@]}" "$stage/demo/"
(cd "$stage" && zip -q -X -r demo-web.zip demo)
mv "$stage/demo-web.zip" "$site/demo-web.zip"
echo "build-web: $(du -cb "$site"/index.html "$site"/demo.js "$site"/demo.wasm | tail -1 | cut -f1)" \
     "bytes of page and program, $(stat -c %s "$site/demo-web.zip") bytes $site/demo-web.zip"
