# shellcheck shell=bash
# What dist.sh and package.sh share, sourced by both: the one recipe of a
# reproducible tarball, and the way a release reaches OUTDIR.
#
#   tar_gz FOLDER NAME EPOCH ARCHIVE
#       FOLDER/NAME as a gzipped GNU tar, ARCHIVE, as reproducible-builds.org
#       makes one: names sorted, owner and group 0 with no names, every time
#       EPOCH, modes those of umask 022 (the owner's execute bit kept), and
#       gzip -n, which writes no name or time of its own.
#   open_outdir SCRIPT OUTDIR
#       before anything is built: OUTDIR must be a folder that can take
#       the release (a dangling link, a file or a folder that cannot be
#       written is one line naming the cause). It makes the folder
#       `staging`, by mktemp inside OUTDIR, and so on OUTDIR's own file
#       system, and OUTDIR itself if it was missing.
#   publish SCRIPT FROM NAME...
#       the files FROM/NAME... into OUTDIR, all or nothing (its log in
#       the caller's work folder, $work): copied into
#       `staging`, checked there by sha256sum -c against the originals,
#       and only then each renamed into place in the order given (a rename
#       within one file system needs no room and is whole or not done),
#       signals ignored while they move. A full disk or a stop before that
#       leaves OUTDIR as it was; other files there are never touched.
#   close_outdir
#       for the caller's EXIT trap: removes `staging` if it is still there,
#       and OUTDIR if open_outdir made it and nothing was published.

tar_gz() {
  tar -C "$1" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner --mtime="@$3" \
    --mode=u+rw,go=u-w -cf - -- "$2" | gzip -9n > "$4"
}

open_outdir() {
  local script=$1 reason
  outdir=$2
  if [ -L "$outdir" ] && [ ! -e "$outdir" ]; then
    echo "$script: $outdir is a link to $(readlink -- "$outdir"), which does not exist" >&2
    exit 1
  fi
  if [ ! -e "$outdir" ]; then
    reason=$(mkdir -p -- "$outdir" 2>&1) || { echo "$script: cannot make $outdir: ${reason##*: }" >&2; exit 1; }
    made_outdir=yes
  fi
  if [ ! -d "$outdir" ]; then
    echo "$script: $outdir is not a folder" >&2
    exit 1
  fi
  staging=$(mktemp -d "$outdir/.quarzel-new.XXXXXX" 2>&1) || {
    echo "$script: $outdir cannot be written to: ${staging##*: }" >&2
    staging=
    exit 1
  }
  [[ $staging == /* ]] || staging=$PWD/$staging  # publish copies from another folder
}

publish() {
  local script=$1 from=$2 name reason
  shift 2
  # The log is the caller's, in its work folder: OUTDIR's disk may be full.
  if ! { (cd "$from" && sha256sum -- "$@") > "${staging:?}/.sums" && (cd "$from" && cp -- "$@" "${staging:?}/") &&
         (cd "$staging" && sha256sum --quiet --strict -c .sums); } > "${work:?}/publish.log" 2>&1; then
    reason=$(tail -n 1 "$work/publish.log")
    echo "$script: the release could not be copied into $outdir (${reason##*: }); $outdir is as it was" >&2
    exit 1
  fi
  trap '' INT TERM HUP QUIT
  for name; do mv -fT -- "$staging/$name" "$outdir/$name"; done
  rm -rf -- "${staging:?}"
  staging=
  published=yes
}

close_outdir() {
  [ -z "${staging-}" ] || rm -rf -- "${staging:?}"
  if [ -n "${made_outdir-}" ] && [ -z "${published-}" ]; then rmdir -- "$outdir" 2> /dev/null || true; fi
}
