#!/usr/bin/env bash
# Builds the Debian package: installs what building and packing need, builds everything into
# build/ as scripts/build.sh does, and packs the installed files with CPack. The .deb lands in
# build/packages/; its path is the last line printed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --package
bash scripts/build.sh
cd build
cpack -G DEB -B packages
ls "$PWD"/packages/*.deb
