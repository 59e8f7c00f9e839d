# What the release scripts (build-windows.sh, package.sh, build-web.sh) share when a maker
# ships a data folder of their own (--data DIR): the folder checked by build/demo-check before
# anything is made, and the demo's files taken from it. Sourced from the repository's top
# folder, after `set -euo pipefail`; `release_script` names the caller in every line.

# Sets the array release_files to the paths of the demo's files in DIR, in the build's list
# (build/data-files.txt, written when build/ is configured): a file the demo never reads stays
# out of a release, and one that is missing is left out (the check has said what the demo
# shows instead).
release_data_files() {
  local dir=$1 name
  if [ ! -f build/data-files.txt ]; then
    echo "$release_script: build/data-files.txt is missing: configure the native build first (bash scripts/build.sh)" >&2
    exit 1
  fi
  release_files=()
  while IFS= read -r name; do
    if [ -f "$dir/$name" ]; then release_files+=("$dir/$name"); fi
  done < build/data-files.txt
}

# Checks DIR as the demo will load it: nothing is printed when all is well, the checker's
# warnings are printed and the release goes on, and a file that will stop the demo (or a
# checker that cannot run) ends the script with status 1, the checker's errors and the reason,
# before anything is made. Of the checker's lines (one a file, then a count) those are the
# ones marked "warning:" or "error:" and the count; when none is marked, all it said. The
# checker is built first when the native build has it, so that it is never older than the
# demo's readers; a build without the tools has none, and the script says so rather than
# shipping an unchecked folder.
release_check_data() {
  local dir=$1 output marked status=0
  if [ -f build/CMakeCache.txt ] && cmake --build build --target help 2>/dev/null | grep -w demo-check > /dev/null; then
    cmake --build build --target demo-check -j"$(nproc)" >&2
  fi
  if [ ! -x build/demo-check ]; then
    echo "$release_script: build/demo-check is missing: it checks $dir before anything is made; build it with the tools (bash scripts/build.sh)" >&2
    exit 1
  fi
  output=$(build/demo-check "$dir" 2>&1) || status=$?
  if [ "$status" != 0 ]; then
    marked=$(grep -E ': (warning|error): ' <<< "$output" || true)
    if [ -n "$marked" ]; then
      printf '%s\n%s\n' "$marked" "$(tail -n 1 <<< "$output")" >&2
    else
      printf '%s\n' "$output" >&2
    fi
  fi
  case $status in
    0) ;;
    3) echo "$release_script: $dir has warnings (above); releasing it as it is" >&2 ;;
    1) echo "$release_script: $dir will not run as it is (above): nothing made" >&2
       exit 1 ;;
    *) echo "$release_script: build/demo-check could not check $dir (status $status): nothing made" >&2
       exit 1 ;;
  esac
}

# A bad command line: one line naming the fault, status 2.
release_usage_error() {
  echo "$release_script: $1 (see $release_script --help)" >&2
  exit 2
}

# Reads the script's command line as its usage (release_usage, printed by --help) lists it:
# each option there written "--option VALUE" is taken, with its value, into release_option
# (release_option[--out]), any other is a usage error. --data's value must be a folder, kept
# by its absolute path; the checker says the rest.
declare -A release_option=()
release_read_options() {
  while [ $# -gt 0 ]; do
    if [ "$1" = --help ] || [ "$1" = -h ]; then
      printf '%s\n' "$release_usage"
      exit 0
    fi
    if [[ $1 != -* ]]; then release_usage_error "unknown argument $1"; fi
    if [[ ! $release_usage =~ \["$1"\ ([A-Za-z.]+) ]]; then release_usage_error "unknown option $1"; fi
    if [ -z "${2:-}" ]; then release_usage_error "$1 needs ${BASH_REMATCH[1]}"; fi
    release_option[$1]=$2
    shift 2
  done
  local data=${release_option[--data]:-}
  if [ -n "$data" ]; then
    if [ ! -d "$data" ]; then
      echo "$release_script: no folder $data: nothing made" >&2
      exit 1
    fi
    release_option[--data]=$(cd "$data" && pwd)
  fi
}
