#!/usr/bin/env bash
# make distcheck: the source release alone builds, passes its tests,
# installs and uninstalls. As GNU's distcheck does, it makes the tarball,
# unpacks it in a temporary folder, makes the unpacked tree read-only,
# builds it out of tree, runs its tests, installs it into a temporary
# DESTDIR and PREFIX, uninstalls it, and fails if anything is left. A
# file that the build or the tests need and the tarball lacks fails the
# build or its test. Nothing is written outside the temporary folder.
#
# As root a mode cannot stop a write, so there the tree is mounted
# read-only in a private mount namespace instead, where one can be made.
#
# Interrupted (INT, TERM), it stops its children, removes its temporary
# folder and ends with one line, status 130 or 143; the tools it runs
# leave that line to it.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
child=''
# stop SIGNAL WORD STATUS: SIGNAL passed on to the running step's process
# group and that step waited for; then one line, and STATUS.
stop() {
  trap '' INT TERM
  if [ -n "$child" ]; then
    kill "-$1" -- "-$child" 2> /dev/null || true
    wait "$child" 2> /dev/null || true
    # The step's own children may outlive it by a moment; ten seconds,
    # then they are killed.
    for _ in $(seq 1 100); do
      ps -e -o pgid=,stat= | awk -v group="$child" '$1 == group && $2 !~ /^Z/ { found = 1 } END { exit !found }' || break
      sleep 0.1
    done
    kill -KILL -- "-$child" 2> /dev/null || true
  fi
  printf 'distcheck: %s\n' "$2" >&2
  exit "$3"
}
trap 'chmod -R u+w "$work" 2> /dev/null; rm -rf "$work"' EXIT
trap 'stop INT interrupted 130' INT
trap 'stop TERM stopped 143' TERM
# What the tools and tests leave in TMPDIR when they are stopped goes
# with the work folder; the tools leave the line of an interrupt to this.
export TMPDIR=$work/tmp QUARZEL_RELEASE_CHILD=1
mkdir "$TMPDIR"
say() { printf 'distcheck: %s\n' "$*"; }
# step COMMAND...: COMMAND, in a process group of its own that an
# interrupt of this script is passed on to, waited for. Waiting in the
# background lets the interrupt's trap run at once.
step() {
  setsid env --default-signal=INT "$@" &
  child=$!
  local status=0
  wait "$child" || status=$?
  child=''
  return "$status"
}

step timeout --foreground 300 packaging/make_dist.py --out "$work" > "$work/dist.log"
tarball=$(ls "$work"/quarzel-*.tar.gz)
mkdir "$work/unpacked"
tar -xzf "$tarball" -C "$work/unpacked"
source_tree=$(ls -d "$work"/unpacked/quarzel-*)
say "unpacked $(basename "$tarball"), $(find "$source_tree" \( -type f -o -type l \) | wc -l) files"
chmod -R a-w "$source_tree"

build_and_test() {
  local source_tree=$1 build=$2
  # The drivers would write their compiled forms beside their sources.
  export PYTHONDONTWRITEBYTECODE=1
  cmake -S "$source_tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    > "$build.configure.log" || { cat "$build.configure.log"; return 1; }
  cmake --build "$build" > "$build.build.log" || { cat "$build.build.log"; return 1; }
  ctest --test-dir "$build" --output-on-failure --no-tests=error --timeout 60 -j 8 > "$build.test.log" ||
    { cat "$build.test.log"; return 1; }
  tail -n 3 "$build.test.log"
}
export -f build_and_test

build=$work/build
if [ "$(id -u)" -eq 0 ] && unshare -m true 2> /dev/null; then
  # shellcheck disable=SC2016  # the inner shell's own arguments
  step unshare -m bash -c 'set -e; mount --bind "$1" "$1"; mount -o remount,bind,ro "$1"; build_and_test "$1" "$2"' \
    distcheck "$source_tree" "$build"
else
  # shellcheck disable=SC2016  # the inner shell's own arguments
  step bash -c 'build_and_test "$1" "$2"' distcheck "$source_tree" "$build"
fi
say "the unpacked tree, read-only, built out of tree and passed its tests"

destdir="$work/stage root"
prefix="/opt/quarzel distcheck"
record=$work/install-record
step timeout --foreground 300 "$source_tree/packaging/install.sh" install "$record" "$build" "$destdir" "$prefix" > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }
installed=$(find "$destdir$prefix" -type f | wc -l)
[ "$installed" -gt 0 ] || { say "the install installed nothing"; exit 1; }
step timeout --foreground 300 "$source_tree/packaging/install.sh" uninstall "$record" > "$work/uninstall.log" 2>&1 ||
  { cat "$work/uninstall.log"; exit 1; }
if [ -e "$destdir" ]; then
  say "left after the uninstall:"
  find "$destdir"
  exit 1
fi
say "installed $installed files into a temporary DESTDIR and PREFIX, and uninstalled them, leaving nothing"
say "$(basename "$tarball") is ready for distribution"
