#!/usr/bin/env bash
# Builds the demo for the browser: build-web/site/ holds index.html (the page), demo.js and
# demo.wasm (the program, WebAssembly drawing through WebGL) and the demo's data files, which
# the page fetches, and nothing else (it is the folder to serve); build-web/demo-web.zip holds
# the same in one folder "demo", ready for any static web host. The CMake build and its log
# stay beside the site, in build-web/program/ and build-web/configure.log. The libraries come
# from Debian's sources (scripts/build-web-deps.sh), the data from the tools of the native
# build in build/ (the same files as on Linux); with --data DIR they are a maker's own,
# checked by build/demo-check first.
set -euo pipefail
cd "$(dirname "$0")/.."
release_script=build-web.sh
source scripts/release-data.sh

release_usage=$(cat <<'USAGE'
usage: scripts/build-web.sh [--data DIR] [--out DIR]
Builds the browser's site into build-web/site (the folder to serve) and build-web/demo-web.zip.
  --data DIR  ship the demo's files from DIR (a maker's own) instead of the build's; DIR is
              checked by build/demo-check first, and a file that would stop the demo stops
              the build, with nothing made
  --out DIR   where the site (DIR/site) and its zip (DIR/demo-web.zip) go (default build-web)
USAGE
)
release_read_options "$@"
data=${release_option[--data]:-}
out=${release_option[--out]:-build-web}
if [ -n "$data" ]; then release_check_data "$data"; fi

bash scripts/setup.sh --web

# Debian's emcc runs its tools under node, and a newer node on PATH needs Debian's modules.
export NODE_PATH=/usr/share/nodejs
deps=$(bash scripts/build-web-deps.sh)
jobs=${DEMO_BUILD_JOBS:-$(nproc)}

if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_TOOLS=OFF -DDEMO_TESTS=OFF
fi
if [ -z "$data" ]; then
  cmake --build build --target data music -j"$jobs"
fi
release_data_files "${data:-build/data}"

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
# folder may hold other files), each copied whole into a folder made afresh, so that no file of
# an earlier build stays in it. It is made as the zip's folder "demo", zipped, and then put in
# place of the previous site; the zip is renamed into place when complete.
mapfile -t names < build/data-files.txt
mkdir -p "$out"
stage=$(mktemp -d "$out/.site-XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/demo"
cp platform/web/index.html build-web/program/demo.js build-web/program/demo.wasm \
   "${release_files[@]}" "$stage/demo/"
(cd "$stage" && zip -q -X -r demo-web.zip demo)
site=$out/site
rm -rf "$site"
# Earlier builds put the site's files straight in build-web/, beside the build: gone, so that
# the one site is the folder to serve.
(cd build-web && rm -f index.html demo.js demo.wasm "${names[@]}")
mv "$stage/demo" "$site"
mv "$stage/demo-web.zip" "$out/demo-web.zip"
echo "$site: $(du -cb "$site"/index.html "$site"/demo.js "$site"/demo.wasm | tail -1 | cut -f1)" \
     "bytes of page and program; $(stat -c %s "$out/demo-web.zip") bytes $out/demo-web.zip"
