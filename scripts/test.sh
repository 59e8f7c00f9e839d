#!/usr/bin/env bash
# Sets up, builds, and runs the whole test suite: unit, GL (each test program starts its own
# Xvfb), end-to-end tests of the built programs, and the Windows build under Wine (which needs
# build-windows/demo-windows.zip, so the Windows build is made too).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
bash scripts/build.sh
bash scripts/build-windows.sh
ctest --test-dir build --output-on-failure -j2 --timeout 600 "$@"
