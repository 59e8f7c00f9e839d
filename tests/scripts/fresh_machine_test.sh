#!/usr/bin/env bash
# The README's first command on a brand-new machine: a Debian root made with mmdebstrap from
# the mirror and suite this machine's apt uses, with GoogleTest as its only development
# package (as on the machines the project runs on), a copy of the source tree without its
# build folders, and `bash scripts/run.sh` run in it as root without a display, to the demo's
# end. Passes when the command ends with status 0 after the demo drew both scenes, having
# installed none of the tools' packages and configured no tests.
#
# Usage: fresh_machine_test.sh SOURCE_DIR WORK_DIR
# WORK_DIR is emptied first and removed at the end. Needs root (mmdebstrap, chroot, mounts)
# and the mirror. Everything runs in private mount and PID namespaces: no mount is seen
# outside, and every process started inside ends with the test, however it ends.
set -euo pipefail

if [ "${1:-}" != --inside ]; then
  if [ $# -ne 2 ]; then
    echo "usage: fresh_machine_test.sh SOURCE_DIR WORK_DIR" >&2
    exit 2
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "fresh_machine_test: needs root to make and enter a Debian root; skipped"
    exit 77
  fi
  exec unshare --mount --propagation private --pid --fork --kill-child -- \
    bash "$0" --inside "$(realpath "$1")" "$(realpath -m "$2")"
fi

source_dir=$2
work=$3
root=$work/root
log=$work/run.log

# Process 1 of the namespace: a signal ends the test (and with it every process inside).
cleanup() {
  kill -KILL -1 2>/dev/null || true
  umount -l "$root/dev/ptmx" "$root/dev/pts" "$root/dev/shm" "$root/sys" "$root/proc" "$root" 2>/dev/null || true
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

fail() {
  echo "fresh_machine_test: $*" >&2
  exit 1
}

rm -rf --one-file-system "$work"
mkdir -p "$root"
# The root lives in memory when there is room for it (about 1.3 GB) with plenty to spare:
# dpkg's many small synced writes are then quick, and so is its removal, which goes with the
# namespace.
available_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
if [ "${available_kb:-0}" -ge $((6 * 1024 * 1024)) ]; then
  mount -t tmpfs -o size=3g,mode=0755 tmpfs "$root"
fi

# The machine's apt: its sources and its settings (a proxy, snapshot dates, ...) go into the
# new root, so that its apt reaches the same mirror.
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
mirrors=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -s "$f" ] && mirrors+=("$f")
done
[ ${#mirrors[@]} -gt 0 ] || fail "no apt sources on this machine"
aptopts=()
for f in /etc/apt/apt.conf /etc/apt/apt.conf.d/*; do
  name=${f#/etc/apt/apt.conf.d/}
  # What apt itself reads: in apt.conf.d, the names without a dot or ending in .conf.
  if [ -f "$f" ] && [[ $name != *.* || $name == *.conf ]]; then
    aptopts+=(--aptopt="$f")
  fi
done

start=$SECONDS
echo "fresh_machine_test: making a $suite root with GoogleTest (mmdebstrap, minbase)"
mmdebstrap --quiet --mode=root --variant=minbase --include=libgtest-dev "${aptopts[@]}" \
  "$suite" "$root" "${mirrors[@]}" || fail "mmdebstrap could not make the root"
echo "fresh_machine_test: root made in $((SECONDS - start)) s"

# The source tree as a fresh clone has it: no .git, no build folders.
mkdir -p "$root/root/demo"
tar -C "$source_dir" --anchored --exclude=./.git --exclude='./build*' -cf - . | tar -C "$root/root/demo" -xf -

# What a booted machine has mounted (apt logs through a terminal of its own).
mount -t proc proc "$root/proc"
mount -t sysfs -o ro sysfs "$root/sys"
mount -t tmpfs tmpfs "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"

# A login's environment, without a display; DEMO_STATS adds the demo's frame counts at its end.
run_start=$SECONDS
set +e
chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb DEMO_STATS=1 \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  bash -c 'cd /root/demo && bash scripts/run.sh' 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
echo "fresh_machine_test: scripts/run.sh took $((SECONDS - run_start)) s, the whole test $((SECONDS - start)) s;" \
  "the root holds $(du -sxh "$root" | cut -f1)"

[ $status -eq 0 ] || fail "scripts/run.sh ended with status $status"
grep -q "^run: no display found" "$log" || fail "scripts/run.sh did not say it runs under a virtual X server"
# apt's and CMake's complaints; the sound library's lines about a missing sound card are not
# the run command's to silence.
if grep -E "^(E: |W: |CMake (Error|Warning))" "$log"; then
  fail "scripts/run.sh printed errors or warnings (above)"
fi
grep -Eq "^frames: intro [1-9][0-9]*, main [1-9][0-9]*;" "$log" \
  || fail "the demo did not draw both scenes (no frame counts at its end)"
for p in ffmpeg libtinyobjloader-dev libcli11-dev libxtst-dev; do
  if chroot "$root" dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    fail "scripts/run.sh installed $p, which running does not need"
  fi
done
[ ! -e "$root/root/demo/build/tests" ] || fail "scripts/run.sh configured the tests"
echo "fresh_machine_test: passed"
