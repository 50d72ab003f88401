#!/bin/sh
# What make install and make uninstall run.
#
#   install.sh install RECORD BUILD DESTDIR PREFIX
#   install.sh uninstall RECORD [--destdir DESTDIR] [--prefix PREFIX]
#
# install installs the program built in BUILD below DESTDIR and PREFIX
# and writes RECORD: that DESTDIR and PREFIX, every file installed with
# its SHA-256, and every folder that the install had to make. RECORD
# lives outside the build folder, so that make clean leaves it.
#
# uninstall works from RECORD alone. It removes a file only while it is
# still the one installed, and a folder only when the install made it
# and it is empty, and says what it removed and what it left. Given a
# DESTDIR or PREFIX other than the recorded ones, it refuses.
#
# Paths may hold blanks; a path with a line end in it is refused.
set -eu

say() { printf '%s\n' "$*"; }
fail() { printf 'make %s: %s\n' "$action" "$*" >&2; exit 1; }

sha256() { cmake -E sha256sum "$1" | cut -d' ' -f1; }
# recorded KIND: the values of the record's lines of that kind.
recorded() { sed -n "s/^$1 //p" "$record"; }

newline='
'

action=${1:-}
record=${2:-}
[ -n "$record" ] || { echo "usage: install.sh install|uninstall RECORD ..." >&2; exit 2; }

install_files() {
  build=$1 destdir=$2 prefix=$3
  case $destdir$prefix in *"$newline"*) fail "DESTDIR and PREFIX may not hold a line end" ;; esac
  stage=$(mktemp -d)
  trap 'rm -rf "$stage"' EXIT
  # A dry run into a folder of its own tells which files the install
  # writes, and so which folders it must make.
  DESTDIR=$stage cmake --install "$build" --prefix "$prefix" > /dev/null
  files=$(cd "$stage" && find . -type f | sed 's|^\.||' | LC_ALL=C sort)

  folders=
  if [ -f "$record" ] && [ "$(recorded destdir)" = "$destdir" ] && [ "$(recorded prefix)" = "$prefix" ]; then
    # Installing again over the same place: the folders the first
    # install made are still its own.
    folders=$(recorded folder)
  elif [ -f "$record" ]; then
    say "note: the last install, to $(recorded destdir)$(recorded prefix), is no longer recorded; make uninstall will remove this one"
  fi
  missing=$(printf '%s\n' "$files" | while IFS= read -r file; do
    folder=$(dirname "$destdir$file")
    while [ ! -d "$folder" ]; do
      printf '%s\n' "$folder"
      folder=$(dirname "$folder")
    done
  done)
  folders=$(printf '%s\n%s\n' "$folders" "$missing" | sed '/^$/d' | LC_ALL=C sort -u)

  DESTDIR=$destdir cmake --install "$build" --prefix "$prefix"

  {
    printf 'destdir %s\nprefix %s\n' "$destdir" "$prefix"
    if [ -n "$folders" ]; then printf '%s\n' "$folders" | sed 's/^/folder /'; fi
    printf '%s\n' "$files" | while IFS= read -r file; do
      printf 'file %s %s\n' "$(sha256 "$destdir$file")" "$file"
    done
  } > "$record.new"
  mv "$record.new" "$record"
  say "installed below $destdir$prefix; make uninstall removes it"
}

uninstall_files() {
  [ -f "$record" ] || fail "nothing to uninstall: no install is recorded in $record"
  destdir=$(recorded destdir)
  prefix=$(recorded prefix)
  while [ $# -gt 0 ]; do
    case $1 in
      --destdir) [ "$2" = "$destdir" ] || fail "the last install was made with DESTDIR='$destdir' and PREFIX='$prefix', not DESTDIR='$2'; give those, or neither"; shift 2 ;;
      --prefix) [ "$2" = "$prefix" ] || fail "the last install was made with DESTDIR='$destdir' and PREFIX='$prefix', not PREFIX='$2'; give those, or neither"; shift 2 ;;
      *) echo "usage: install.sh uninstall RECORD [--destdir DESTDIR] [--prefix PREFIX]" >&2; exit 2 ;;
    esac
  done
  recorded file | while IFS= read -r entry; do
    sum=${entry%% *}
    target=$destdir${entry#* }
    if [ ! -e "$target" ] && [ ! -L "$target" ]; then
      say "already gone: $target"
    elif [ -f "$target" ] && [ ! -L "$target" ] && [ "$(sha256 "$target")" = "$sum" ]; then
      rm -f -- "$target"
      say "removed: $target"
    else
      say "left, changed since it was installed: $target"
    fi
  done
  # Deepest first, so that a folder is empty when its turn comes.
  recorded folder | LC_ALL=C sort -r | while IFS= read -r folder; do
    if [ ! -d "$folder" ]; then
      continue
    elif rmdir -- "$folder" 2> /dev/null; then
      say "removed folder: $folder"
    else
      say "left folder, not empty: $folder"
    fi
  done
  rm -f -- "$record"
}

case $action in
  install) shift 2; [ $# -eq 3 ] || { echo "usage: install.sh install RECORD BUILD DESTDIR PREFIX" >&2; exit 2; }
           install_files "$@" ;;
  uninstall) shift 2; uninstall_files "$@" ;;
  *) echo "usage: install.sh install|uninstall RECORD ..." >&2; exit 2 ;;
esac
