#!/usr/bin/env bash
# Sets up, builds everything, and runs the whole test suite: unit, GL (each test program
# starts its own Xvfb), end-to-end tests of the built programs, and the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
bash scripts/build.sh -DDEMO_TESTS=ON
ctest --test-dir build --output-on-failure -j2 --timeout 600 "$@"
