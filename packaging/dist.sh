#!/usr/bin/env bash
# make dist: the source release, OUTDIR/quarzel-VERSION.tar.gz (OUTDIR
# is dist/ by default), the same bytes from any clone, umask, time zone
# or user.
#
#   packaging/dist.sh [OUTDIR]
#
# It is git archive's tar of the release's files below quarzel-VERSION/,
# compressed by gzip -n. The release's files are those of the checkout's
# last commit, less what .gitattributes marks export-ignore; changes not
# committed are not released. Beside them, the file SOURCE_DATE_EPOCH
# (added with --add-virtual-file) holds the source's time, so that the
# unpacked release builds and packages with no git: SOURCE_DATE_EPOCH
# from the environment, else that file of an unpacked release, else the
# last commit's time; every time in the tarball is that one.
#
# git archive writes the id of the commit it archives into the tarball.
# So that an unpacked release makes the same tarball again (README.md's
# check of a download), that commit is not the checkout's own but one
# made afresh in a repository of the work folder from the release's
# files alone, with a fixed author, message and time: in a checkout,
# those that git archive gives of HEAD; elsewhere (an unpacked release,
# a copy of the source) the tree as it is, less what the build and make
# package made there (build/, dist/, web/node_modules/) and the time's
# own file. No git setting of the user's changes a byte.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
out=${1:-$root/dist}
umask 022

work=$(mktemp -d "${TMPDIR:-/tmp}/quarzel-dist.XXXXXX")
# bash runs the EXIT trap when INT, TERM, HUP or QUIT ends it too.
trap 'rm -rf -- "${work:?}"' EXIT

version=$(cat "$root/VERSION")
[[ $version =~ ^[0-9]+(\.[0-9]+)*$ ]] || { echo "dist.sh: VERSION holds no version" >&2; exit 1; }
top=quarzel-$version

in_checkout() {
  [ ! -f "$root/SOURCE_DATE_EPOCH" ] &&
    [ "$(git -C "$root" rev-parse --show-toplevel 2> /dev/null)" = "$root" ]
}

if [ -n "${SOURCE_DATE_EPOCH-}" ]; then
  epoch=$SOURCE_DATE_EPOCH
elif [ -f "$root/SOURCE_DATE_EPOCH" ]; then
  epoch=$(cat "$root/SOURCE_DATE_EPOCH")
elif in_checkout; then
  epoch=$(git -C "$root" log -1 --format=%ct)
else
  echo "dist.sh: $root is neither a git checkout nor a source release: set SOURCE_DATE_EPOCH" >&2
  exit 1
fi
# A ZIP holds no time before 1980, an RPM header none after 2038.
if ! [[ $epoch =~ ^[0-9]+$ ]] || [ "$epoch" -lt 315532800 ] || [ "$epoch" -gt 2147483647 ]; then
  echo "dist.sh: the source's time '$epoch' is not a whole number of seconds from 315532800 (1980)" \
    "to 2147483647 (2038)" >&2
  exit 1
fi

files=$work/files
mkdir "$files"
if in_checkout; then
  # The user's settings that would change the files' bytes are set aside.
  git -C "$root" -c core.autocrlf=false -c core.eol=lf -c core.attributesFile=/dev/null archive --format=tar HEAD |
    tar -xf - -C "$files"
else
  # The tree itself, less what was made in it, through a repository of
  # its own, which applies export-ignore as a checkout's would.
  export GIT_DIR=$work/copy.git GIT_WORK_TREE=$root GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
  git init -q
  printf '%s\n' /build/ /dist/ /web/node_modules/ /SOURCE_DATE_EPOCH > "$GIT_DIR/info/exclude"
  git add -A
  git -c user.name=quarzel -c user.email=quarzel@users.noreply.invalid commit -q -m copy
  git archive --format=tar HEAD | tar -xf - -C "$files"
  unset GIT_WORK_TREE
fi

# A link must point inside the release by a relative path: one that is
# absolute or climbs out would release a link to the packager's files.
while IFS= read -r -d '' link; do
  target=$(readlink -- "$link")
  inside=$(realpath -ms --relative-to="$files" -- "$(dirname -- "$link")/$target")
  if [[ $target == /* || $inside == .. || $inside == ../* ]]; then
    echo "dist.sh: ${link#"$files"/} is a link to $target, outside the source tree; the release holds no such link" >&2
    exit 1
  fi
done < <(find "$files" -type l -print0)

# The release's own commit, of those files alone.
export GIT_DIR=$work/release.git GIT_WORK_TREE=$files GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
export GIT_AUTHOR_NAME=quarzel GIT_AUTHOR_EMAIL=quarzel@users.noreply.invalid GIT_AUTHOR_DATE="@$epoch +0000"
export GIT_COMMITTER_NAME=quarzel GIT_COMMITTER_EMAIL=quarzel@users.noreply.invalid GIT_COMMITTER_DATE="@$epoch +0000"
git init -q
git add -A
commit=$(git commit-tree -m "$top" "$(git write-tree)")

mkdir -p "$out"
git -c tar.umask=022 archive --format=tar --prefix="$top/" --add-virtual-file="$top/SOURCE_DATE_EPOCH:$epoch
" "$commit" | gzip -9n > "$work/$top.tar.gz"
mv -f -- "$work/$top.tar.gz" "$out/$top.tar.gz"
echo "$out/$top.tar.gz"
