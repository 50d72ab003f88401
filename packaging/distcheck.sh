#!/usr/bin/env bash
# make distcheck: the source release alone builds, passes its tests,
# installs and uninstalls, as GNU's distcheck checks it. It makes the
# tarball (packaging/dist.sh), unpacks it in a work folder below TMPDIR,
# makes the unpacked tree read-only, builds it out of tree with every
# test, runs the tests, installs it into a DESTDIR with a PREFIX that
# holds a blank (cmake --install), uninstalls it (packaging/uninstall.sh)
# and fails if any file is left there. A file that the build or the
# tests need and the tarball lacks fails the build or its test.
#
# As root a mode stops no write, so there the tree is also mounted
# read-only, in a mount namespace of its own, where one can be made.
# Every step prints as it goes, and the tools and tests keep their own
# files below the work folder, which goes whatever ends the script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
work=$(mktemp -d "${TMPDIR:-/tmp}/quarzel-distcheck.XXXXXX")
# bash runs the EXIT trap when INT, TERM, HUP or QUIT ends it too.
trap 'chmod -R u+w -- "${work:?}" 2> /dev/null || true; rm -rf -- "${work:?}"' EXIT
say() { printf 'distcheck: %s\n' "$*"; }

tarball=$("$root/packaging/dist.sh" "$work")
tar -xzf "$tarball" -C "$work"
tree=$work/$(basename "$tarball" .tar.gz)
say "unpacked $(basename "$tarball"), $(find "$tree" \( -type f -o -type l \) | wc -l) files"
chmod -R a-w "$tree"

export TMPDIR=$work/tmp PYTHONDONTWRITEBYTECODE=1
mkdir "$TMPDIR"
build=$work/build
# shellcheck disable=SC2016  # the inner shell's own arguments
build_and_test='cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON &&
  cmake --build "$2" && ctest --test-dir "$2" --output-on-failure --no-tests=error --timeout 60 -j 8'
if [ "$(id -u)" -eq 0 ] && unshare -m true 2> /dev/null; then
  unshare -m bash -c "mount --bind \"\$1\" \"\$1\" && mount -o remount,bind,ro \"\$1\" && $build_and_test" \
    distcheck "$tree" "$build"
else
  bash -c "$build_and_test" distcheck "$tree" "$build"
fi
say "the unpacked tree, read-only, built out of tree and passed its tests"

destdir=$work/destdir
prefix="/opt/quarzel distcheck"
DESTDIR=$destdir cmake --install "$build" --prefix "$prefix"
installed=$(find "$destdir" -type f | wc -l)
[ "$installed" -gt 0 ] || { say "the install installed nothing"; exit 1; }
DESTDIR=$destdir "$tree/packaging/uninstall.sh" "$build" "$prefix"
left=$(find "$destdir" ! -type d)
if [ -n "$left" ] || [ -e "$destdir$prefix/share/doc/quarzel" ]; then
  say "left after the uninstall:"
  find "$destdir"
  exit 1
fi
say "installed $installed files into a DESTDIR, and uninstalled them, leaving none"
say "$(basename "$tarball") is ready for distribution"
