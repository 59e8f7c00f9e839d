#!/usr/bin/env bash
# Sets up, builds, and runs the whole test suite: unit, GL (each test program starts its own
# Xvfb) and end-to-end tests of the built programs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j2 --timeout 600 "$@"
