#!/usr/bin/env bash
# The sanitizer pass: builds everything with AddressSanitizer (with LeakSanitizer) and
# UndefinedBehaviorSanitizer into build-asan/, then runs the unit and drawing tests and a short
# demo run (ended by SIGTERM after a few seconds, which shuts it down as Escape does) under
# them. Any report fails the pass, whether or not the
# program that made it was watched by a test: every report goes to a file, and the pass fails
# when one exists. Leaks inside system libraries (Mesa, D-Bus, X, SDL) are suppressed by
# cmake/sanitize/lsan.supp; ours are not.
#
# LeakSanitizer's own tracer now and then crashes at a program's exit ("Tracer caught signal
# 11 ... LeakSanitizer has encountered a fatal error", a known fault of the sanitizer runtime,
# more often on a loaded machine): that is a leak check that did not run, not a finding. Such
# reports are set aside and the runs that made them are made once more; a second crash, or any
# other report, fails the pass.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

reports=$(mktemp -d /tmp/demo-sanitizer-reports-XXXXXX)
trap 'rm -rf "$reports"' EXIT
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0:log_path=$reports/report"
export LSAN_OPTIONS="suppressions=$root/cmake/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/report"

# Moves the reports that are only a crash of the leak checker's tracer out of the way; prints
# how many there were.
set_aside_tracer_crashes() {
  local count=0 f
  mkdir -p "$reports/tracer-crashes"
  for f in "$reports"/report*; do
    [ -f "$f" ] || continue
    if grep -q "LeakSanitizer has encountered a fatal error" "$f" && ! grep -q "ERROR: \(Address\|Leak\)Sanitizer:\|runtime error:" "$f"; then
      mv "$f" "$reports/tracer-crashes/"
      count=$((count + 1))
    fi
  done
  echo $count
}

run_demo() {
  (cd build-asan/data && DEMO_MSGBOX=stderr SDL_AUDIODRIVER=dummy \
    xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" \
    sh -c '../demo & pid=$!; sleep 6; kill -TERM $pid; wait $pid')
}

# The build runs programs too (the data generators, the tests' listing), under the same rules.
status=0
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_SANITIZE=ON -DDEMO_TESTS=ON >/dev/null || status=1
[ $status -eq 0 ] && { cmake --build build-asan -j"$(nproc)" || status=1; }

if [ $status -eq 0 ]; then
  if ! ctest --test-dir build-asan --output-on-failure -j2 --timeout 600 -L 'unit|gl'; then
    crashes=$(set_aside_tracer_crashes)
    if [ "$crashes" -gt 0 ]; then
      echo "sanitize: the leak checker's tracer crashed $crashes time(s); the failed tests run again"
      ctest --test-dir build-asan --output-on-failure --timeout 600 --rerun-failed || status=1
    else
      status=1
    fi
  fi
  # The end-to-end tests time the demo's exit, which the leak check at exit lengthens; this run
  # only asks for a clean run and a clean end.
  demo_status=0
  run_demo || demo_status=$?
  if [ $demo_status -ne 0 ] && [ "$(set_aside_tracer_crashes)" -gt 0 ]; then
    echo "sanitize: the leak checker's tracer crashed at the demo's end; the demo runs again"
    demo_status=0
    run_demo || demo_status=$?
  fi
  if [ $demo_status -ne 0 ]; then
    echo "sanitize: the demo run ended with status $demo_status"
    status=1
  else
    echo "sanitize: the demo ran for 6 s and ended cleanly"
  fi
fi

shopt -s nullglob
found=("$reports"/report*)  # the set-aside tracer crashes are in a folder of their own
if [ ${#found[@]} -gt 0 ]; then
  echo "sanitize: ${#found[@]} sanitizer report(s):"
  for f in "${found[@]}"; do echo "--- $f"; cat "$f"; done
  status=1
fi
if [ $status -eq 0 ]; then echo "sanitize: no findings"; else echo "sanitize: FAILED"; fi
exit $status
