#!/usr/bin/env bash
# The run command after the build command: a build folder that scripts/build.sh configured with
# the tools keeps them when scripts/run.sh runs the demo, so a later `cmake --install` or ctest
# still finds them. Works on a copy of the source tree; stops the run command once it has
# configured (the demo's build and run are the fresh-machine test's).
#
# Usage: run_keeps_configuration_test.sh SOURCE_DIR WORK_DIR   (WORK_DIR is emptied and removed)
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: run_keeps_configuration_test.sh SOURCE_DIR WORK_DIR" >&2
  exit 2
fi
source_dir=$(realpath "$1")
work=$(realpath -m "$2")
tree=$work/tree
run_pid=
cleanup() {
  [ -n "$run_pid" ] && kill -KILL -- "-$run_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "run_keeps_configuration_test: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$tree"
tar -C "$source_dir" --anchored --exclude=./.git --exclude='./build*' -cf - . | tar -C "$tree" -xf -

# As scripts/build.sh configures it (without building: the check is the configuration).
cmake -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_TOOLS=ON -DDEMO_TESTS=OFF \
  > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "the build folder could not be configured"; }
grep -q '^DEMO_TOOLS:BOOL=ON$' "$tree/build/CMakeCache.txt" || fail "the tools were not configured to begin with"

# The run command in a process group of its own, stopped once its configure step is over.
log=$work/run.log
setsid bash -c 'cd "$1" && exec bash scripts/run.sh' run "$tree" > "$log" 2>&1 < /dev/null &
run_pid=$!
for _ in $(seq 1 600); do
  grep -q -- '-- Build files have been written to' "$log" && break
  kill -0 "$run_pid" 2>/dev/null || break
  sleep 0.2
done
kill -TERM -- "-$run_pid" 2>/dev/null || true
wait "$run_pid" 2>/dev/null || true
run_pid=
grep -q -- '-- Build files have been written to' "$log" || { cat "$log"; fail "scripts/run.sh did not configure"; }

grep -q '^DEMO_TOOLS:BOOL=ON$' "$tree/build/CMakeCache.txt" || fail "scripts/run.sh switched the tools off"
targets=$(cmake --build "$tree/build" --target help)
grep -q "demo-frames" <<<"$targets" || fail "the tools' targets are gone"
echo "run_keeps_configuration_test: passed"
