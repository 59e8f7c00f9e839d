#!/usr/bin/env bash
# Sets up, builds, and runs the whole test suite: unit, GL (each test program starts its own
# Xvfb), end-to-end tests of the built programs and the Windows build under Wine (so the
# Windows build is made too); then the sanitizer pass
# (scripts/sanitize.sh). With arguments, runs only the ctest selection they make (for example
# `-L unit`) on the plain build, without the sanitizer pass.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
bash scripts/build.sh -DDEMO_TESTS=ON
bash scripts/build-windows.sh
if [ $# -gt 0 ]; then
  exec ctest --test-dir build --output-on-failure -j2 --timeout 600 "$@"
fi
status=0
ctest --test-dir build --output-on-failure -j2 --timeout 600 || status=1
bash scripts/sanitize.sh || status=1
exit $status
