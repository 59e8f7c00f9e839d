#!/usr/bin/env bash
# Configures and builds everything into build/: the demo and its data files (build/data/),
# the tools and benchmarks, and the tests and fuzz targets when GoogleTest is there (or when
# asked for with -DDEMO_TESTS=ON). Arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build -j"$(nproc)"
