#!/usr/bin/env bash
# Sets up what the tools need beside the demo's own packages (scripts/setup.sh --tools), then
# configures and builds everything into build/: the demo and its data files (build/data/),
# the tools and benchmarks, and the tests and fuzz targets when everything they need is there
# (or when asked for with -DDEMO_TESTS=ON). Arguments go to the configure step, after ours, so
# they win; a build folder that the run command configured gets its tools and tests back.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tools
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_TOOLS=ON -DDEMO_TESTS=AUTO "$@"
cmake --build build -j"$(nproc)"
