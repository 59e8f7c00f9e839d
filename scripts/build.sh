#!/usr/bin/env bash
# Configures and builds the demo, its tools, tests and benchmarks into build/, and makes the
# demo's data files in build/data/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
