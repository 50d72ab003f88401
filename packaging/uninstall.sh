#!/usr/bin/env bash
# What make uninstall runs, as GNU's uninstall does: it removes what the
# build's install rules install, below DESTDIR and PREFIX.
#
#   uninstall.sh BUILD_DIR PREFIX        (DESTDIR from the environment)
#
# It keeps no record and reads none. It asks the build: cmake --install
# BUILD_DIR --prefix PREFIX runs with DESTDIR below a throw-away folder of
# its own, and every file that this install wrote there is removed at
# the same path without that folder. So the list is that of the build's
# install rules now, however the source tree has changed since; the
# paths are those that CMake's install itself makes of DESTDIR and
# PREFIX (it reads a backslash as a slash, and takes a relative DESTDIR
# from the current folder); and a path that reaches its folder
# through a link (a merged /usr, a Stow-managed folder) is removed as the
# install wrote it. Then the project's own folders (the documents'
# folder, which the build names in its cache as QUARZEL_DOCDIR, and the
# folders in it) go once empty; folders other programs share, such as
# bin/ and share/man/man1/, stay.
#
# CMake's install also writes its list of what it installed,
# install_manifest.txt, into BUILD_DIR; the throw-away install's is no
# list of a real one, so it goes, and any earlier one is put back.
#
# Both values are taken literally: blanks, quotes, $, backslashes and
# bytes that are not UTF-8 are plain characters here. PREFIX must be an
# absolute path (one line says so, as make install says it). A '..' in
# either is read by the name, as a shell's cd reads it (realpath -ms),
# just as make install reads it, and so never climbs out of the
# throw-away folder.
set -euo pipefail
export LC_ALL=C

if [ $# -ne 2 ]; then
  echo "usage: uninstall.sh BUILD_DIR PREFIX" >&2
  exit 2
fi
build=$1 prefix=$2
destdir=${DESTDIR:-}
case $prefix in
  /*) ;;
  *)
    printf 'make uninstall: PREFIX (%s) is no absolute path; give one, as %s\n' "$prefix" "PREFIX=${HOME-}/.local" >&2
    exit 1
    ;;
esac
# A component '..' (the value itself, or between slashes).
case /$prefix/ in */../*) prefix=$(realpath -ms -- "$prefix") ;; esac
case /$destdir/ in */../*) destdir=$(realpath -ms -- "$destdir") ;; esac
if [ ! -f "$build/cmake_install.cmake" ]; then
  printf 'make uninstall: nothing is configured in %s, which holds the install rules; run make first\n' "$build" >&2
  exit 1
fi
docdir=$(sed -n 's/^QUARZEL_DOCDIR:INTERNAL=//p' "$build/CMakeCache.txt")
if [ -z "$docdir" ]; then
  printf 'make uninstall: %s names no documents folder (QUARZEL_DOCDIR); run make first\n' "$build" >&2
  exit 1
fi

scratch=$(mktemp -d)
# CMake's install would read a backslash in the throw-away folder's path
# as a slash, and write outside it.
case $scratch in
  *\\*)
    rmdir -- "$scratch"
    printf 'make uninstall: TMPDIR holds a backslash, which CMake reads as a slash; give one without\n' >&2
    exit 1
    ;;
esac
trap 'if [ -e "${scratch:?}/install_manifest.txt" ]; then mv -f -- "${scratch:?}/install_manifest.txt" "$build/"; fi
      rm -rf -- "${scratch:?}"' EXIT
mkdir "${scratch:?}/root"
if [ -e "$build/install_manifest.txt" ]; then mv -- "$build/install_manifest.txt" "${scratch:?}/"; fi
# An empty or absolute DESTDIR leads to absolute paths, a relative one
# to paths from the current folder.
case $destdir in
  '' | /*) from=/ ;;
  *) from= ;;
esac

status=0
DESTDIR=$scratch/root/$destdir cmake --install "$build" --prefix "$prefix" > "${scratch:?}/install.log" 2>&1 ||
  status=$?
rm -f -- "$build/install_manifest.txt"
if [ "$status" -ne 0 ]; then
  cat "${scratch:?}/install.log" >&2
  printf 'make uninstall: the install rules of %s could not be listed (above)\n' "$build" >&2
  exit 1
fi

# The files, then the project's folders, deepest first.
while IFS= read -r -d '' file; do
  rm -fv -- "$from$file"
done < <(cd "${scratch:?}/root" && find . \( -type f -o -type l \) -printf '%P\0')

case $docdir in
  /*) ;;
  *) docdir=$prefix/$docdir ;;
esac
docdir=$destdir/$docdir
docdir=${docdir//\\//}
if [ -d "$scratch/root/$docdir" ]; then
  while IFS= read -r -d '' folder; do
    folder=${folder#./}
    while [[ $folder == /* ]]; do folder=${folder#/}; done
    if [ -d "$from$folder" ] && [ -z "$(ls -A -- "$from$folder")" ]; then
      rmdir -v -- "$from$folder"
    fi
  done < <(cd "${scratch:?}/root" && find "./$docdir" -depth -type d -printf '%p\0')
fi
