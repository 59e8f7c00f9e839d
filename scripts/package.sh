#!/usr/bin/env bash
# Builds the Debian package: installs what building and packing need, builds everything into
# build/ as scripts/build.sh does, and packs the installed files with CPack. The .deb lands in
# build/packages/; its path is the last line printed.
#
# With --data DIR, a maker's release: DIR is checked by build/demo-check first, then the demo
# is built again in a build folder of its own (build/package-NAME, from the compiler's cache)
# that installs DIR's files as the demo's data. --name NAME gives the package, its command,
# data folder, desktop entry, icon and man page that name, so that it installs beside
# ringpulse; it holds the demo alone, since the makers' tools are the same programs as
# ringpulse's and come with it. Without --name the package is ringpulse, tools included, with
# DIR's files. --maintainer "Name <email>" puts the maker in the package's Maintainer field and
# its changelog in place of ringpulse's developers.
set -euo pipefail
cd "$(dirname "$0")/.."
release_script=package.sh
source scripts/release-data.sh

release_usage=$(cat <<'USAGE'
usage: scripts/package.sh [--data DIR [--name NAME] [--maintainer CONTACT]]
Builds the Debian package into build/packages/ and prints its path last.
  --data DIR   the demo's files from DIR (a maker's own) instead of the build's; DIR is checked
               by build/demo-check first, and a file that would stop the demo stops the
               build, with nothing made
  --name NAME  the package and its command under NAME (lower-case letters, digits and
               hyphens), installable beside ringpulse; it holds the demo alone
  --maintainer CONTACT
               who answers for the package, as "Name <email>" (otherwise ringpulse's
               developers)
USAGE
)
release_read_options "$@"
data=${release_option[--data]:-}
name=${release_option[--name]:-}
maintainer=${release_option[--maintainer]:-}

if [ -z "$data" ]; then
  if [ -n "$name" ]; then release_usage_error "--name goes with --data"; fi
  if [ -n "$maintainer" ]; then release_usage_error "--maintainer goes with --data"; fi
  bash scripts/setup.sh --package
  bash scripts/build.sh
  cd build
  cpack -G DEB -B packages
  ls "$PWD"/packages/*.deb
  exit 0
fi

# Debian's rule for a package name, kept to what also makes a plain command and file name;
# the names of ringpulse's own commands (each has its page in docs/) would clash with it.
name=${name:-ringpulse}
if [[ ! $name =~ ^[a-z0-9][a-z0-9-]+$ ]]; then
  release_usage_error "--name $name: use lower-case letters, digits and hyphens, two or more"
fi
if [ "$name" != ringpulse ] && [ -f "docs/$name.1" ]; then
  release_usage_error "--name $name: ringpulse installs a command of that name"
fi
# Debian's "Name <email>", in characters that can end neither the control field nor the
# value handed to CMake.
contact='^[^<>;,"\\$@[:cntrl:]]+ <[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+>$'
if [ -n "$maintainer" ] && [[ ! $maintainer =~ $contact ]]; then
  release_usage_error "--maintainer: write it as \"Name <email>\" on one line"
fi
release_check_data "$data"

bash scripts/setup.sh --package
tools=OFF
if [ "$name" = ringpulse ]; then
  bash scripts/setup.sh --tools
  tools=ON
fi
tree=build/package-$name
cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_TOOLS=$tools -DDEMO_TESTS=OFF \
  -DDEMO_PACKAGE_NAME="$name" -DDEMO_PACKAGE_DATA="$data" -DDEMO_PACKAGE_CONTACT="$maintainer" \
  > "$tree.log" 2>&1 ||
  { tail -30 "$tree.log" >&2; exit 1; }
cmake --build "$tree" -j"$(nproc)"
rm -f build/packages/"${name}"_*.deb
cpack -G DEB -B "$PWD/build/packages" --config "$tree/CPackConfig.cmake"
ls "$PWD"/build/packages/"${name}"_*.deb
