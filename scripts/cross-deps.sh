# What the cross builds' library scripts (scripts/build-windows-deps.sh and
# scripts/build-web-deps.sh) share, sourced by both: their cache folder, and Debian's source
# packages. They set $log_name (the name that starts each progress line) first.
#
# apt-get source runs with deb-src entries made from this machine's own apt sources (the same
# archives, suites, components and keys), kept in a private apt folder so that the system's
# apt setup is not touched.

# use_cache CACHE_FOLDER FILE...: the build's folder is CACHE_FOLDER/<key>, the key a hash of
# the files given (and of standard input). When a finished build is there, prints its path and
# ends the script; otherwise sets $prefix, $work (a scratch folder removed at exit), $staging
# (where the build installs; moved to $prefix by finish_cache) and $jobs.
use_cache() {
  local cache=$1 key
  shift
  key=$(cat "$@" - | sha256sum | cut -c1-16)
  prefix=$cache/$key
  if [ -f "$prefix/.complete" ]; then
    echo "$log_name: using $prefix" >&2
    echo "$prefix"
    exit 0
  fi
  mkdir -p "$cache"
  work=$(mktemp -d "$cache/.build-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  staging=$work/prefix
  mkdir -p "$staging"
  jobs=${DEMO_BUILD_JOBS:-2}
}

# Marks the staged build complete and puts it in its place; prints its path.
finish_cache() {
  touch "$staging/.complete"
  rm -rf "$prefix"
  mv "$staging" "$prefix"
  echo "$log_name: done, in $prefix" >&2
  echo "$prefix"
}

# Makes the private apt folder and reads Debian's source index into it.
open_debian_sources() {
  local f
  # Every deb line or deb822 stanza of the machine becomes the same entry for deb-src.
  apt_dir=$work/apt
  mkdir -p "$apt_dir/etc" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : > "$apt_dir/etc/sources.list"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -E 's/^Types:.*\bdeb\b.*$/Types: deb-src/' "$f" > "$apt_dir/etc/$(basename "$f")"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -nE 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$f" >> "$apt_dir/etc/sources.list"
  done
  apt_opts=(
    -o "Dir::Etc::SourceList=$apt_dir/etc/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/etc"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "Debug::NoLocking=1"
    -o "APT::Sandbox::User=root"
  )
  echo "$log_name: reading Debian's source index" >&2
  apt-get "${apt_opts[@]}" -qq update >&2
}

# Fetches and unpacks a source package into $work/src, newest version first; a version that the
# index lists but the archive no longer (or not yet) serves is passed over.
fetch_source() {
  local package=$1 version
  mkdir -p "$work/src"
  for version in $(apt-cache "${apt_opts[@]}" showsrc "$package" | sed -n 's/^Version: //p' |
                   sort -rV | uniq); do
    if (cd "$work/src" && apt-get "${apt_opts[@]}" -qq source "$package=$version" >&2 2>&1); then
      echo "$log_name: $package $version" >&2
      return 0
    fi
  done
  echo "$log_name: could not fetch the source of $package" >&2
  return 1
}

# Fetches and unpacks only the upstream tarball of a source package (its .orig.tar.*), checked
# against the source index's hash: for a package of which only upstream files are wanted and
# whose Debian part the archive may not serve.
fetch_upstream() {
  local package=$1 uri name hash
  read -r uri name _ hash < <(apt-get "${apt_opts[@]}" -qq source --print-uris "$package" |
                               tr -d "'" | grep '\.orig\.tar\.' | head -1)
  mkdir -p "$work/src"
  /usr/lib/apt/apt-helper download-file "$uri" "$work/src/$name" "$hash" >&2 2>&1 &&
  tar -xf "$work/src/$name" -C "$work/src" || {
    echo "$log_name: could not fetch the source of $package" >&2
    return 1
  }
  echo "$log_name: $package ($name)" >&2
}

# The folder that a fetched package unpacked into.
source_dir() { ls -d "$work/src/$1"-*/ | head -1; }
