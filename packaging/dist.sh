#!/usr/bin/env bash
# make dist: the source release, OUTDIR/quarzel-VERSION.tar.gz (OUTDIR
# is dist/ by default), the same bytes from any clone, umask, time zone
# or user.
#
#   packaging/dist.sh [OUTDIR]
#
# In a checkout, the release's files are those of HEAD's commit, as git
# archive gives them (less what its .gitattributes marks export-ignore);
# nothing is read from the working tree, so changes not committed are
# not released. git runs with none of the caller's GIT_* variables (a
# hook's GIT_INDEX_FILE, say), HOME and XDG_CONFIG_HOME an empty folder,
# no system files, core.excludesFile and core.attributesFile /dev/null,
# and safe.directory naming the checkout alone, so that no setting of
# the user's changes a byte and another user's clone (under sudo) can be
# released. A .git/info/attributes that could change the files (one that
# names text, eol, ident, a filter or an export attribute) is refused:
# git archive always applies it.
#
# Beside those files the release holds SOURCE_DATE_EPOCH, the source's
# time, so that the unpacked release builds and packages with no git,
# and MANIFEST, the list of its files, one a line, itself included. In
# an unpacked release (one holding both, and no checkout) it releases
# exactly the files MANIFEST lists, never whatever else the folder holds.
# The time is SOURCE_DATE_EPOCH from the environment, else that file of
# an unpacked release, else the commit's time.
#
# Before anything is made, one line names the cause of each refusal: a
# checkout whose commit holds SOURCE_DATE_EPOCH or MANIFEST (it would be
# taken for a release), a VERSION that differs from the commit's, a
# VERSION that NEWS.md has no entry for (the packages' change logs are
# made from it), a committed link out of the tree or name with a line
# end, and an OUTDIR that cannot take the release. The tarball is then
# tar_gz's (packaging/release.sh: the reproducible-builds GNU tar recipe
# and gzip -n), and reaches OUTDIR by publish, whole or not at all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
out=${1:-$root/dist}
umask 022
export LC_ALL=C
# shellcheck source=packaging/release.sh
. "$root/packaging/release.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/quarzel-dist.XXXXXX")
# bash runs the EXIT trap when INT, TERM, HUP or QUIT ends it too.
trap 'close_outdir; rm -rf -- "${work:?}"' EXIT
refuse() { echo "dist.sh: $*" >&2; exit 1; }

# git as no user has set it up.
while IFS= read -r variable; do
  [[ $variable != GIT_* ]] || unset "$variable"
done < <(compgen -e)
mkdir "$work/home"
export HOME=$work/home XDG_CONFIG_HOME=$work/home GIT_CONFIG_NOSYSTEM=1 GIT_ATTR_NOSYSTEM=1
git() {
  command git -c safe.directory="$root" -c core.excludesFile=/dev/null -c core.attributesFile=/dev/null \
    -c core.autocrlf=false -c core.eol=lf "$@"
}

if [ "$(git -C "$root" rev-parse --show-toplevel 2> /dev/null)" = "$root" ]; then
  for made in SOURCE_DATE_EPOCH MANIFEST; do
    if git -C "$root" cat-file -e "HEAD:$made" 2> /dev/null; then
      refuse "the commit holds $made, which only a source release holds (dist.sh writes it); remove it from the repository"
    fi
  done
  version=$(git -C "$root" cat-file blob HEAD:VERSION)
  worktree_version=$(cat "$root/VERSION" 2> /dev/null || true)
  [ "$worktree_version" = "$version" ] ||
    refuse "VERSION says '$worktree_version', HEAD's commit $version: the release is the commit's; commit VERSION first"
  news=$(git -C "$root" cat-file blob HEAD:NEWS.md)
  info=$(git -C "$root" rev-parse --git-path info/attributes)
  [[ $info == /* ]] || info=$root/$info
  if [ -f "$info" ] && grep -Eq '(^|[[:space:]!-])(text|eol|crlf|ident|filter|working-tree-encoding|export-ignore|export-subst|binary)([[:space:]=]|$)' "$info"; then
    refuse "$info sets attributes that would change the released files; the release is the commit as it is: move that file aside"
  fi
  epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" show -s --format=%ct HEAD)}
  checkout=yes
elif [ -f "$root/SOURCE_DATE_EPOCH" ] && [ -f "$root/MANIFEST" ]; then
  version=$(cat "$root/VERSION")
  news=$(cat "$root/NEWS.md")
  epoch=${SOURCE_DATE_EPOCH:-$(cat "$root/SOURCE_DATE_EPOCH")}
else
  refuse "$root is neither a git checkout nor an unpacked source release (which holds SOURCE_DATE_EPOCH and MANIFEST)"
fi
[[ $version =~ ^[0-9]+(\.[0-9]+)*$ ]] || refuse "VERSION holds no version"
top=quarzel-$version
grep -q "^## ${version//./\\.} (" <<< "$news" ||
  refuse "NEWS.md has no entry for $version ('## $version (YYYY-MM-DD)'), which the packages' change logs are made from"
# A ZIP holds no time before 1980, an RPM header none after 2038.
if ! [[ $epoch =~ ^[0-9]+$ ]] || [ "$epoch" -lt 315532800 ] || [ "$epoch" -gt 2147483647 ]; then
  refuse "the source's time '$epoch' is not a whole number of seconds from 315532800 (1980) to 2147483647 (2038)"
fi
open_outdir dist.sh "$out"

files=$work/files
mkdir -p "$files/$top"
if [ -n "${checkout-}" ]; then
  git -C "$root" archive --format=tar HEAD | tar -xf - -C "$files/$top"
else
  (cd "$root" && grep -vxF -e MANIFEST -e SOURCE_DATE_EPOCH MANIFEST |
    tar --no-recursion --verbatim-files-from -T - -cf -) | tar -xf - -C "$files/$top"
fi

# A link must point inside the release by a relative path: one that is
# absolute or climbs out would release a link to the packager's files.
while IFS= read -r -d '' link; do
  target=$(readlink -- "$link")
  inside=$(realpath -ms --relative-to="$files/$top" -- "$(dirname -- "$link")/$target")
  if [[ $target == /* || $inside == .. || $inside == ../* ]]; then
    refuse "${link#"$files/$top"/} is a link to $target, outside the source tree; the release holds no such link"
  fi
done < <(find "$files/$top" -type l -print0)
if [ -n "$(find "$files/$top" -name $'*\n*' -print -quit)" ]; then
  refuse "a file's name holds a line end, which MANIFEST cannot list"
fi

printf '%s\n' "$epoch" > "$files/$top/SOURCE_DATE_EPOCH"
{ (cd "$files/$top" && find . \( -type f -o -type l \) -printf '%P\n'); echo MANIFEST; } | sort > "$work/MANIFEST"
mv "$work/MANIFEST" "$files/$top/MANIFEST"
tar_gz "$files" "$top" "$epoch" "$work/$top.tar.gz"
publish dist.sh "$work" "$top.tar.gz"
echo "$out/$top.tar.gz"
