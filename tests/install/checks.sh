# shellcheck shell=bash
# What the install checks share, sourced by each of them: a private work
# folder, the version, reporting (a line a check and a closing count),
# and sessions of the program on its example.
#   pass NAME / fail NAME      say how a check went
#   check NAME COMMAND...      passes when the command succeeds; a command
#                              that fails says why itself
#   expect NAME CONDITION [SHOW]
#                              passes when the shell code CONDITION holds,
#                              the title and its check written together as
#                              git's test_expect_success has them; else the
#                              shell code SHOW, if given, says why
#   verdict NAME STATUS [SHOW...]
#                              passes when STATUS is 0, else shows why
#   summary                    the closing line; fails if a check did
#   listed FOLDER              the files below FOLDER, one a line, sorted
#   expect_files NAME ACTUAL EXPECTED
#                              passes when the two lists are the same
#   check_session NAME PROGRAM IMAGE [RUNNER...]
#                              passes when PROGRAM, run by RUNNER if
#                              given, shows the example session on IMAGE
#   take_release               the finished release, in $release
# Sourced from the top of the source tree, it also makes work, a private
# folder removed at exit, with the check's TMPDIR in it, and reads
# version. A check's own jobs in the background end with it.
work=$(mktemp -d)
trap 'kill $(jobs -p) 2> /dev/null || true; rm -rf "$work"' EXIT
# Whatever a check runs keeps its temporary files below its own folder,
# apart from every other check's, beside which it may run.
export TMPDIR=$work/tmp
mkdir "$TMPDIR"
# Each make that a check runs is a user's, typed at a shell: none of the
# flags of a make that runs the check (-j, -k, --output-sync) reaches it.
unset MAKEFLAGS MFLAGS MAKELEVEL
version=$(cat VERSION)
[ -n "$version" ] || { echo "VERSION holds no version"; exit 1; }

# What make package publishes beside the source tarball and SHA256SUMS:
# every package, by its name in dist/, each named once here.
architecture=$(dpkg --print-architecture 2> /dev/null || echo amd64)
machine=$(uname -m)
# shellcheck disable=SC2034  # read by the scripts that source this
{
  deb_name=quarzel_${version}-1_$architecture.deb
  rpm_name=quarzel-$version-1.$machine.rpm
  srpm_name=quarzel-$version-1.src.rpm
  tgz_name=quarzel-$version-Linux-$machine.tar.gz
  arm_deb_name=quarzel_${version}-1_arm64.deb
  arm_tgz_name=quarzel-$version-Linux-aarch64.tar.gz
  zip_name=quarzel-$version-windows-x86_64.zip
  wasm_name=quarzel-$version-wasm32-wasi.wasm
  page_name=quarzel-$version.html
  dsc_name=quarzel_${version}-1.dsc
  orig_name=quarzel_$version.orig.tar.gz
  debian_name=quarzel_${version}-1.debian.tar.xz
  release_packages=("$deb_name" "$rpm_name" "$srpm_name" "$tgz_name" "$arm_deb_name" "$arm_tgz_name" "$zip_name"
                    "$wasm_name" "$page_name" "$dsc_name" "$orig_name" "$debian_name")
}

# The time of the source, as make package takes it: the user's, the one
# a source release holds, or the last commit's.
# shellcheck disable=SC2034  # read by the scripts that source this
source_epoch=${SOURCE_DATE_EPOCH:-$(cat SOURCE_DATE_EPOCH 2> /dev/null || git log -1 --format=%ct)}

# copy_source FOLDER: the source's files, as they are now, into FOLDER:
# git's, tracked or not but ignored, in a checkout; in an unpacked source
# release, everything but the build's own folders.
copy_source() {
  if [ ! -f SOURCE_DATE_EPOCH ] && git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard
  else
    find . \( -path ./build -o -path ./dist \) -prune -o \( -type f -o -type l \) -printf '%P\0'
  fi | tar --null -T - -cf - | tar -xf - -C "$1"
}

# take_release: make package's release, in $release/dist, its output in
# $release/package.log and the TMPDIR it ran in in $release/tmpdir, as
# tests/install/make_release.sh makes them: the finished one that
# QUARZEL_RELEASE names, which install-check makes once for every check
# that reads it (tests/install/CMakeLists.txt), else made here. A check
# reads it and writes nothing there. The status is make package's.
take_release() {
  if [ -n "${QUARZEL_RELEASE-}" ]; then
    release=$QUARZEL_RELEASE
    if [ ! -f "$release/dist/SHA256SUMS" ] || [ ! -f "$release/package.log" ] || [ ! -f "$release/tmpdir" ]; then
      echo "QUARZEL_RELEASE: $release holds no release that make_release.sh finished"
      exit 1
    fi
  else
    release=$work/release
    tests/install/make_release.sh "$release" > /dev/null
  fi
}

passed=0
failed=0
pass() { echo "ok: $1"; passed=$((passed + 1)); }
fail() { echo "FAILED: $1"; failed=$((failed + 1)); }
check() { local name=$1; shift; if "$@"; then pass "$name"; else fail "$name"; fi; }
expect() {
  local name=$1 condition=$2 show=${3:-}
  if eval "$condition"; then
    pass "$name"
  else
    [ -z "$show" ] || eval "$show"
    fail "$name"
  fi
}
# verdict NAME STATUS [SHOW...]: passes when STATUS is 0; else runs SHOW,
# which says why, and fails.
verdict() {
  local name=$1 status=$2
  shift 2
  if [ "$status" -eq 0 ]; then pass "$name"; else [ $# -eq 0 ] || "$@"; fail "$name"; fi
}
summary() { echo "$passed passed, $failed failed"; [ "$failed" -eq 0 ]; }

listed() { (cd "$1" 2> /dev/null && find . -type f | sed 's|^\./||' | LC_ALL=C sort) || true; }
sorted() { LC_ALL=C sort; }
expect_files() {
  local what=$1 actual=$2 expected=$3
  if [ "$actual" = "$expected" ]; then
    pass "$what"
  else
    printf 'holds:\n%s\nexpected:\n%s\n' "$actual" "$expected"
    fail "$what"
  fi
}

# session_output IMAGE COMMAND...: the session's standard output, 64 KiB
# of it at the most, with its standard error in $work/stderr, at most
# 1 MiB (a longer write is killed by SIGXFSZ); the status is the
# command's, and 124 when it ran past its time.
session_output() {
  local image=$1
  shift
  printf '%s\n1,1\n0\n5\n-1,-1\n' "$image" | (ulimit -f 1024; timeout --foreground 30 "$@" 2> "$work/stderr") | head -c 65536
}
expected_session="Enter image file name :Dimensions: 3 x 3
  0010
  1101
  2010
Enter the point at which the fill should start (x,y):Pixel color is 0. Enter the new color: \
Pixel color is 0. Enter the new color: Dimensions: 3 x 3
  0010
  1151
  2010
Enter the point at which the fill should start (x,y):All done."
# check_session WHAT PROGRAM IMAGE [RUNNER...]: RUNNER, such as wine, runs
# PROGRAM. The session runs in the image's folder, since a name typed
# cannot hold the blanks that the folders' paths hold.
check_session() {
  local what=$1 program=$2 image=$3 output status=0
  shift 3
  output=$(cd "$(dirname "$image")" && session_output "$(basename "$image")" "$@" "$program" | tr -d '\r') ||
    status=$?
  if [ "$status" -eq 0 ] && [ "$output" = "$expected_session" ] && [ ! -s "$work/stderr" ]; then
    pass "$what"
  else
    printf 'status %s, output:\n%s\nstderr:\n' "$status" "$output"
    cat "$work/stderr"
    fail "$what"
  fi
}
