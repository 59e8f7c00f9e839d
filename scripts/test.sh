#!/usr/bin/env bash
# Sets up, builds, and runs the whole test suite: unit, GL (each test program starts its own
# Xvfb), end-to-end tests of the built programs, the Windows build under Wine (so the Windows
# build is made too), the browser build in headless Chromium (made too) and the run command in
# a brand-new Debian root; then the sanitizer pass (scripts/sanitize.sh). With arguments, runs
# only the ctest selection they make (for example `-L unit`) on the plain build, without the
# sanitizer pass, and makes the Windows build and the browser build only when that selection
# holds a Windows or a browser test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tools --tests
bash scripts/build.sh -DDEMO_TESTS=ON
ctest=(ctest --test-dir build --output-on-failure -j2 --timeout 600)
if [ $# -gt 0 ]; then
  # With more than one -L, ctest keeps the tests that match each of them.
  listed=$(ctest --test-dir build -N "$@" -L '^windows$')
  if grep -q '^Total Tests: [1-9]' <<<"$listed"; then
    bash scripts/build-windows.sh
  fi
  listed=$(ctest --test-dir build -N "$@" -L '^web$')
  if grep -q '^Total Tests: [1-9]' <<<"$listed"; then
    bash scripts/build-web.sh
  fi
  exec "${ctest[@]}" "$@"
fi
bash scripts/build-windows.sh
bash scripts/build-web.sh
status=0
"${ctest[@]}" || status=1
bash scripts/sanitize.sh || status=1
exit $status
