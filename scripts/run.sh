#!/usr/bin/env bash
# Sets up what running needs (packages, the demo and its data files, nothing else) and runs
# the demo. Without a reachable display it runs under a virtual X server (Xvfb, 800x600x24)
# and says so; message boxes then go to standard error, since nobody could click them.
# A new build folder is configured without the tools and tests, so whatever development
# packages the machine happens to have (GoogleTest without the rest of the test set, say)
# cannot stop it; scripts/build.sh puts them back. A build folder that is already configured
# keeps its configuration, so running the demo after scripts/build.sh never takes away the
# tools, the tests or what cmake --install would install.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ -f build/CMakeCache.txt ]; then
  cmake -S . -B build
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_TOOLS=OFF -DDEMO_TESTS=OFF
fi
cmake --build build --target demo -j"$(nproc)"

cd build/data
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec ../demo
fi

echo "run: no display found; running the demo under a virtual X server (Xvfb 800x600x24)."
echo "run: nothing will be seen or heard; the demo ends by itself after 90 seconds."
echo "run: to watch it here, make a video instead: bash scripts/build.sh, then cd build/data && ../demo-capture demo.mp4"
export DEMO_MSGBOX=stderr
exec xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" ../demo
