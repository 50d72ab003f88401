#!/usr/bin/env bash
# What make install and make uninstall run.
#
#   install.sh install RECORD BUILD DESTDIR PREFIX
#   install.sh uninstall RECORD [--destdir DESTDIR] [--prefix PREFIX]
#
# install installs the program already built in BUILD below DESTDIR and
# PREFIX; it never configures or builds, and with nothing built, or a
# build older than src/, it says to run make first. It writes nothing
# into the build tree: the build's own install runs into a private stage
# as the build tree's owner (so that sudo make install leaves no file of
# root's there), and install copies from that stage itself. Before it
# copies the first file it writes RECORD: that DESTDIR and PREFIX, every
# file it is about to install with its SHA-256, and every folder it will
# make; after the last file it marks the record complete. Each file is
# written beside its place, as NAME.installing, and renamed into place
# once whole, so that no partly written file ever stands at an installed
# name. An install that fails (a full disk, a read-only folder) says so
# in one line naming the path and the reason; one that is interrupted
# (INT, TERM) says so in one line and ends with 130 or 143; either
# removes its partial file and its stage, and its record names what it
# installed, which make uninstall then removes.
#
# uninstall works from RECORD, but trusts it for nothing more than where
# the install went: it removes only the files that this build installs
# (the list below), below the recorded DESTDIR and PREFIX, and each only
# while it is still the file installed (after an unfinished install, its
# NAME.installing too); it never goes through a link below the prefix,
# nor through one that stands where the install made a folder; it
# removes a folder only when the install made it, it lies on the way to
# an installed file, and it is empty; and it never removes a file that
# the system's package manager owns (dpkg -S, rpm -qf), as a package
# installed over the same place since does. It says what it removed and
# what it left, and why. Given a DESTDIR or PREFIX other than the
# recorded ones, it refuses. It removes RECORD last, once every file it
# names is gone or reported; a file it could not remove keeps the record
# (one line says which and why, status 1), and so does an interrupt, so
# that make uninstall again finishes the work.
#
# Both values are taken literally: blanks, quotes, backquotes and $ are
# plain characters here. A relative DESTDIR is taken from the current
# folder; PREFIX must be absolute; neither may hold a line end or a '..'.
set -euo pipefail
umask 022

say() { printf '%s\n' "$*"; }
fail() { printf 'make %s: %s\n' "$action" "$*" >&2; exit 1; }
usage() { printf 'usage: %s\n' "$1" >&2; exit 2; }

# stop WHY STATUS: the trap of INT and TERM: one line, then STATUS, and
# the EXIT trap cleans up.
stop() {
  printf 'make %s: %s\n' "$action" "$1" >&2
  exit "$2"
}

# sha256 FILE: FILE's SHA-256.
sha256() {
  local sum
  sum=$(sha256sum -- "$1")
  printf '%s\n' "${sum%% *}"
}
# recorded KIND: the values of the record's lines of that kind.
recorded() { sed -n "s/^$1 //p" "$record"; }

newline='
'
top=$(cd "$(dirname "$0")/.." && pwd)

# installable PREFIX: what the build installs below PREFIX, the only
# files uninstall will ever remove. install checks that the build
# installs exactly these.
installable() {
  {
    printf '%s\n' /bin/quarzel /share/man/man1/quarzel.1 \
      /share/doc/quarzel/README.md /share/doc/quarzel/LICENSE /share/doc/quarzel/NEWS.md
    (cd "$top/examples" && find . -type f | sed 's|^\./|/share/doc/quarzel/examples/|')
  } | while IFS= read -r file; do printf '%s\n' "${1%/}$file"; done | LC_ALL=C sort
}

# destdir_as_taken DESTDIR and prefix_as_taken PREFIX: the values as
# install records them, and so as uninstall compares the ones it is
# given: a relative DESTDIR taken from the current folder, and a PREFIX
# with no slash at the end, but for "/" itself.
destdir_as_taken() { case $1 in /* | '') printf '%s\n' "$1" ;; *) printf '%s\n' "$(pwd)/$1" ;; esac; }
prefix_as_taken() {
  stripped=$(printf '%s\n' "$1" | sed 's|//*$||')
  printf '%s\n' "${stripped:-/}"
}

# listed ITEM LINES: whether ITEM is one of LINES.
listed() { case $newline$2$newline in *"$newline$1$newline"*) return 0 ;; *) return 1 ;; esac; }

# has_dot_dot PATH: whether a component of PATH is '..'.
has_dot_dot() { case /$1/ in */../*) return 0 ;; *) return 1 ;; esac; }

# folders_on_the_way DESTDIR PREFIX: every folder above an installable
# file.
folders_on_the_way() {
  installable "$2" | while IFS= read -r file; do
    folder=$(dirname "$1$file")
    while [ "$folder" != / ] && [ "$folder" != . ]; do
      printf '%s\n' "$folder"
      folder=$(dirname "$folder")
    done
  done | LC_ALL=C sort -u
}

# attempt PATH COMMAND...: runs COMMAND, which writes PATH; if it fails,
# one line names PATH and the reason that COMMAND gave (a full disk, a
# read-only folder), and install stops.
attempt() {
  local path=$1 error
  shift
  if ! error=$("$@" 2>&1); then
    error=${error%%"$newline"*}
    fail "cannot write $path: ${error##*: }; $undone"
  fi
}

# write_record LINES: RECORD becomes LINES at once, through a file of a
# name of its own beside it, so that two installs at once cannot mix
# their records.
write_record() {
  local made
  if ! made=$(mktemp -- "$record.XXXXXX" 2>&1); then fail "cannot write $record: ${made##*: }; $undone"; fi
  new=$made
  attempt "$record" write_lines "$1" "$new"
  attempt "$record" chmod 644 -- "$new"
  attempt "$record" mv -f -T -- "$new" "$record"
  new=
}
write_lines() { printf '%s\n' "$1" > "$2"; }

# is_record: whether RECORD, if it is there, is an install record: a
# file whose first line names a DESTDIR, as write_record begins it. What
# is not one, a user's file named by mistake, is never written or read.
is_record() {
  if [ -L "$record" ] || { [ -e "$record" ] && [ ! -f "$record" ]; }; then return 1; fi
  [ ! -e "$record" ] || case $(head -n 1 -- "$record") in "destdir "*) return 0 ;; *) return 1 ;; esac
}

# as_builder COMMAND...: COMMAND, run in this (sub)shell's place as the
# owner of the build tree when that is not the user running this (root,
# for sudo make install), so that nothing the build's install writes
# there is root's.
as_builder() {
  if [ -n "$builder" ]; then
    exec setpriv --reuid="${builder%:*}" --regid="${builder#*:}" --clear-groups -- "$@"
  else
    exec "$@"
  fi
}

install_files() {
  build=$1 destdir=$2 prefix=$3
  is_record || fail "INSTALL_RECORD names $record, which is no install record; nothing installed"
  case $destdir$prefix in *"$newline"*) fail "DESTDIR and PREFIX may not hold a line end" ;; esac
  case $prefix in /*) ;; *) fail "PREFIX must be an absolute path: $prefix" ;; esac
  destdir=$(destdir_as_taken "$destdir")
  if has_dot_dot "$destdir" || has_dot_dot "$prefix"; then fail "DESTDIR and PREFIX may not hold '..'"; fi
  prefix=$(prefix_as_taken "$prefix")
  base=$destdir${prefix%/}
  if [ ! -f "$build/quarzel" ] || [ ! -f "$build/cmake_install.cmake" ]; then
    fail "nothing is built in $build; run make first"
  fi
  newer=$(find "$top/src" -newer "$build/quarzel" -print -quit)
  [ -z "$newer" ] || fail "$build/quarzel is older than ${newer#"$top/"}; run make first"

  undone="nothing was installed"
  # CMake writes its list of what it installed into the build tree; one
  # that was not there before goes again.
  manifest=$build/install_manifest.txt
  keep_manifest=true
  stage='' new='' part=''
  # The clean-up, once begun, is done whole: an interrupt then neither
  # cuts it short nor reaches the rm it runs.
  trap 'trap "" INT TERM
        $keep_manifest || rm -f -- "$manifest"; rm -rf -- ${stage:+"$stage"} ${new:+"$new"} ${part:+"$part"}' EXIT
  trap 'stop "interrupted; $undone" 130' INT
  trap 'stop "stopped; $undone" 143' TERM
  if ! made=$(mktemp -d 2>&1); then fail "cannot make a temporary folder: ${made##*: }; $undone"; fi
  stage=$made
  if [ ! -e "$manifest" ] && [ ! -L "$manifest" ]; then keep_manifest=false; fi
  builder=
  if [ "$(id -u)" -eq 0 ] && [ "$(stat -c %u -- "$build")" -ne 0 ]; then
    builder=$(stat -c %u:%g -- "$build")
    attempt "$stage" chown -- "$builder" "$stage"
  fi

  # The build's own install, into the stage, gives the very files to
  # install, and so their sums and the folders to make.
  if ! error=$(DESTDIR=$stage/files as_builder cmake --install "$build" --prefix "$prefix" 2>&1 > /dev/null); then
    fail "the build in $build did not install into a stage: $(printf '%s' "$error" | tr -s ' \n' '  ')"
  fi
  $keep_manifest || rm -f -- "$manifest"
  # The install holds files alone: a link of the source, wherever it
  # points, is never installed.
  link=$(cd "$stage/files" && find . -type l | sed 's|^\.||' | LC_ALL=C sort | sed -n 1p)
  [ -z "$link" ] || fail "the build would install $link as a link; only files are installed"
  files=$(cd "$stage/files" && find . -type f | sed 's|^\.||' | LC_ALL=C sort)
  expected=$(installable "$prefix")
  [ "$files" = "$expected" ] ||
    fail "the build installs other files than uninstall knows (packaging/install.sh, installable): $(printf '%s\n' "$files" | tr '\n' ' ')"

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
  lines=$(
    printf 'destdir %s\nprefix %s\nstate installing\n' "$destdir" "$prefix"
    if [ -n "$folders" ]; then printf '%s\n' "$folders" | sed 's/^/folder /'; fi
    printf '%s\n' "$files" | while IFS= read -r file; do
      printf 'file %s %s\n' "$(sha256 "$stage/files$file")" "$file"
    done
  )
  write_record "$lines"
  undone="the record names what was installed, and make uninstall removes it"

  while IFS= read -r file; do
    target=$destdir$file
    attempt "$(dirname "$target")" mkdir -p -- "$(dirname "$target")"
    part=$target.installing
    attempt "$part" rm -f -- "$part"
    attempt "$part" cp --preserve=mode,timestamps -- "$stage/files$file" "$part"
    attempt "$target" mv -f -T -- "$part" "$target"
    part=
  done <<< "$files"
  write_record "$(printf '%s\n' "$lines" | sed 's/^state installing$/state complete/')"
  say "installed below $base; make uninstall removes it"
}

uninstall_files() {
  is_record || fail "INSTALL_RECORD names $record, which is no install record; nothing removed"
  [ -f "$record" ] || fail "nothing to uninstall: no install is recorded in $record"
  if [ "$(recorded destdir | wc -l)" -ne 1 ] || [ "$(recorded prefix | wc -l)" -ne 1 ]; then
    fail "the record $record names no DESTDIR and PREFIX, or more than one; nothing removed"
  fi
  destdir=$(recorded destdir)
  prefix=$(recorded prefix)
  while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || usage "install.sh uninstall RECORD [--destdir DESTDIR] [--prefix PREFIX]"
    case $1 in
      --destdir) [ "$(destdir_as_taken "$2")" = "$destdir" ] || fail "the last install was made with DESTDIR='$destdir' and PREFIX='$prefix', not DESTDIR='$2'; give those, or neither"; shift 2 ;;
      --prefix) [ "$(prefix_as_taken "$2")" = "$prefix" ] || fail "the last install was made with DESTDIR='$destdir' and PREFIX='$prefix', not PREFIX='$2'; give those, or neither"; shift 2 ;;
      *) usage "install.sh uninstall RECORD [--destdir DESTDIR] [--prefix PREFIX]" ;;
    esac
  done
  case $prefix in /*) ;; *) fail "the record's PREFIX is not an absolute path: '$prefix'; nothing removed" ;; esac
  case $destdir in /* | '') ;; *) fail "the record's DESTDIR is not an absolute path: '$destdir'; nothing removed" ;; esac
  if has_dot_dot "$destdir" || has_dot_dot "$prefix"; then
    fail "the record's DESTDIR or PREFIX holds '..': '$destdir', '$prefix'; nothing removed"
  fi
  base=$destdir${prefix%/}
  expected=$(installable "$prefix")
  made=$(recorded folder)
  on_the_way=$(folders_on_the_way "$destdir" "$prefix")
  if [ "$(recorded state)" = installing ]; then say "note: that install did not finish; removing what it installed"; fi

  # link_at PATH: PATH, or the first folder above it, that is a link and
  # stands below the prefix or where the install made a folder: a link
  # there leads somewhere the install never wrote.
  link_at() {
    path=$1
    while [ "$path" != / ] && [ "$path" != . ]; do
      if [ -L "$path" ]; then
        case $path in "$base"/*) printf '%s\n' "$path"; return ;; esac
        if listed "$path" "$made"; then printf '%s\n' "$path"; return; fi
      fi
      path=$(dirname "$path")
    done
  }

  # package_owner FILE: the package of dpkg's or rpm's that owns FILE (a
  # path below PREFIX) in the system below DESTDIR, if either says one
  # does: a package installed there since would lose its file. Each is
  # asked only where its database is, so that neither makes one.
  package_owner() {
    if [ -f "$destdir/var/lib/dpkg/status" ] && command -v dpkg-query > /dev/null 2>&1 &&
       owner=$(dpkg-query --admindir="$destdir/var/lib/dpkg" -S "$1" 2> /dev/null); then
      printf 'dpkg: %s\n' "${owner%%:*}"
    elif [ -d "$destdir/var/lib/rpm" ] && command -v rpm > /dev/null 2>&1 &&
       owner=$(rpm --root "${destdir:-/}" --dbpath /var/lib/rpm -qf "$1" 2> /dev/null); then
      printf 'rpm: %s\n' "$owner"
    fi
  }

  # remove COMMAND... PATH: COMMAND removes PATH, its last word; if it
  # cannot, the line says why, and the record is kept.
  kept=
  remove() {
    local error
    if error=$("$@" 2>&1); then return 0; fi
    error=${error%%"$newline"*}
    say "could not remove: ${*: -1} (${error##*: })"
    kept=${kept:-${*: -1}: ${error##*: }}
    return 1
  }
  unfinished=false
  if [ "$(recorded state)" = installing ]; then unfinished=true; fi
  trap 'stop "interrupted; the record $record is kept, and make uninstall again finishes" 130' INT
  trap 'stop "stopped; the record $record is kept, and make uninstall again finishes" 143' TERM

  while IFS= read -r entry; do
    sum=${entry%% *}
    file=${entry#* }
    target=$destdir$file
    if ! listed "$file" "$expected"; then
      say "refused, not a file this build installs: $file"
      continue
    fi
    link=$(link_at "$(dirname "$target")")
    owner=$(package_owner "$file")
    part=$target.installing
    if [ -z "$link" ] && $unfinished && [ -f "$part" ] && [ ! -L "$part" ]; then
      # What an install stopped part-way through a file had written of it.
      remove rm -f -- "$part" && say "removed, partly written: $part"
    fi
    if [ -n "$link" ]; then
      say "left, reached through a link: $target (the link is $link)"
    elif [ -n "$owner" ]; then
      say "left, owned by a package ($owner): $target"
    elif [ ! -e "$target" ] && [ ! -L "$target" ]; then
      say "already gone: $target"
    elif [ -f "$target" ] && [ ! -L "$target" ] && [ "$(sha256 "$target")" = "$sum" ]; then
      remove rm -f -- "$target" && say "removed: $target"
    else
      say "left, changed since it was installed: $target"
    fi
  done < <(recorded file)
  # Deepest first, so that a folder is empty when its turn comes.
  while IFS= read -r folder; do
    link=$(link_at "$folder")
    if ! listed "$folder" "$on_the_way"; then
      say "refused, not a folder on the way to an installed file: $folder"
    elif [ "$link" = "$folder" ]; then
      say "left, a link where the install made a folder: $folder"
    elif [ -n "$link" ]; then
      say "left, reached through a link: $folder (the link is $link)"
    elif [ ! -d "$folder" ]; then
      continue
    elif [ -n "$(ls -A -- "$folder" 2> /dev/null)" ]; then
      say "left folder, not empty: $folder"
    else
      remove rmdir -- "$folder" && say "removed folder: $folder"
    fi
  done < <(printf '%s\n' "$made" | sed '/^$/d' | LC_ALL=C sort -r)
  if [ -n "$kept" ]; then
    fail "could not remove $kept; the record $record is kept, and make uninstall again finishes"
  fi
  remove rm -f -- "$record" || fail "could not remove $kept"
}

# The work runs in a session of its own, so that a terminal's Ctrl-C, or
# a TERM to the whole process group, reaches this shell alone, which
# passes it on to the work. The work then lets the command it is running
# finish, says in one line that it stopped, cleans up and ends with 130
# or 143: no command is cut short, so none leaves half a result or a word
# of its own.
if [ -z "${QUARZEL_INSTALL_WORK:-}" ]; then
  # Should this shell be killed outright, the work is stopped by TERM.
  QUARZEL_INSTALL_WORK=1 setsid env --default-signal=INT -- setpriv --pdeathsig TERM -- "$0" "$@" &
  work=$!
  trap 'kill -INT "$work" 2> /dev/null || true' INT
  trap 'kill -TERM "$work" 2> /dev/null || true' TERM
  while :; do
    status=0
    wait "$work" || status=$?
    kill -0 "$work" 2> /dev/null || exit "$status"
  done
fi

action=${1:-}
record=${2:-}
[ -n "$record" ] || usage "install.sh install|uninstall RECORD ..."
case $action in
  install) shift 2; [ $# -eq 3 ] || usage "install.sh install RECORD BUILD DESTDIR PREFIX"
           install_files "$@" ;;
  uninstall) shift 2; uninstall_files "$@" ;;
  *) usage "install.sh install|uninstall RECORD ..." ;;
esac
