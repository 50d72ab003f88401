#!/usr/bin/env bash
# make dist, make package's first steps and make distclean tried as a
# careless user, a packager and a git hook would; none of them builds
# the release, so this check neither needs nor reads a finished one. In
# clones of HEAD, each compared with the tarball a plain make dist makes:
#   1. the user's own git files (a global ignore list and attributes, in
#      HOME and XDG_CONFIG_HOME, named or in their default places, and
#      the checkout's own settings) change no byte; a .git/info/attributes
#      that would is refused in one line;
#   2. make dist from a pre-commit hook leaves the commit being made as
#      the user staged it;
#   3. another user's clone (as root, the user nobody) releases as its
#      owner's would;
#   4. an unpacked release, with files of the user's added, releases
#      exactly what its MANIFEST lists, the same bytes;
#   5. a committed SOURCE_DATE_EPOCH, a VERSION changed but not committed
#      and a VERSION without a NEWS.md entry: one line naming the cause,
#      and nothing made;
#   6. a dangling or read-only dist/, a missing tool, a HOME that does
#      not exist and an npm registry that cannot be reached: make package
#      says so in one line before it builds anything (the user's
#      npm_config_* settings reach npm), and leaves dist/ and TMPDIR as
#      they were, and that HOME unmade;
#   7. a full disk below dist/ (a small tmpfs, mounted in a private mount
#      namespace, as root): make dist, and the publishing that make
#      package shares with it, leave dist/ as it was;
#   8. make clean leaves dist/; make distclean removes the release's own
#      files from it and leaves the rest.
# Every command has a time limit.
# Each check's condition is shell code in single quotes, which expect runs
# when its turn comes: shellcheck cannot see the variables it reads.
# shellcheck disable=SC2016,SC2034
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)

# shellcheck source=tests/install/checks.sh
. tests/install/checks.sh
tarball=quarzel-$version.tar.gz
tmp_is_empty() { [ -z "$(ls -A "$TMPDIR")" ]; }
show() { cat "$work/log"; }
one_line() { [ "$(wc -l < "$work/log")" -eq 1 ] && grep -qxF -- "$1" "$work/log"; }
commit() { git -C "$1" -c user.name=t -c user.email=t@t.invalid commit -q "${@:2}"; }
# clone_at FOLDER: a clone of HEAD in FOLDER.
clone_at() {
  git clone -q "$repo" "$1"
  git -C "$1" -c advice.detachedHead=false checkout -q "$(git rev-parse HEAD)"
}
# dist_in TREE OUTDIR [ENV...]: TREE's make dist into OUTDIR under env's
# ENV (its -u options before its settings), the output in $work/log.
dist_in() {
  local tree=$1 out=$2
  shift 2
  (cd "$tree" && env "$@" timeout --foreground 60 packaging/dist.sh "$out") > "$work/log" 2>&1
}

clone=$work/clone
clone_at "$clone"
dist_in "$clone" "$work/plain" || { show; exit 1; }
reference=$work/plain/$tarball

# 1. The user's git files: each case a HOME, and the files in it.
git_home=$work/git-home
cases=(
  "a global ignore list in its default place:.config/git/ignore:Makefile"
  "global attributes in their default place:.config/git/attributes:* text eol=crlf"
  "an ignore list in XDG_CONFIG_HOME:xdg/git/ignore:*.md"
  "attributes in XDG_CONFIG_HOME:xdg/git/attributes:* ident"
  "an ignore list and attributes named by core.excludesFile and core.attributesFile:.gitconfig:"
)
for row in "${cases[@]}"; do
  what=${row%%:*} rest=${row#*:}
  file=${rest%%:*} line=${rest#*:}
  rm -rf "$git_home" "$work/out"
  mkdir -p "$git_home/$(dirname "$file")"
  if [ "$file" = .gitconfig ]; then
    printf 'Makefile\n' > "$git_home/ignore"
    printf '* text eol=crlf\n' > "$git_home/attributes"
    git config --file "$git_home/.gitconfig" core.excludesFile "$git_home/ignore"
    git config --file "$git_home/.gitconfig" core.attributesFile "$git_home/attributes"
    git config --file "$git_home/.gitconfig" core.autocrlf true
  else
    printf '%s\n' "$line" > "$git_home/$file"
  fi
  # git reads XDG_CONFIG_HOME's folder in place of HOME's .config.
  case $file in
    xdg/*) xdg=(XDG_CONFIG_HOME="$git_home/xdg") ;;
    *) xdg=(-u XDG_CONFIG_HOME) ;;
  esac
  status=0
  dist_in "$clone" "$work/out" "${xdg[@]}" HOME="$git_home" || status=$?
  expect "make dist under $what gives the same tarball" \
    '[ "$status" -eq 0 ] && cmp "$work/out/$tarball" "$reference"' 'show'
done
rm -rf "$git_home" "$work/out"
# The checkout's own settings: its config, and its info/attributes.
git -C "$clone" config core.autocrlf true
git -C "$clone" config core.eol crlf
printf '*.png diff=exif\n' > "$clone/.git/info/attributes"
status=0
dist_in "$clone" "$work/out" || status=$?
expect "make dist under the checkout's own line-end settings and harmless info/attributes gives the same tarball" \
  '[ "$status" -eq 0 ] && cmp "$work/out/$tarball" "$reference"' 'show'
git -C "$clone" config --unset core.autocrlf
git -C "$clone" config --unset core.eol
printf '* text eol=crlf\n' > "$clone/.git/info/attributes"
rm -rf "$work/out"
status=0
dist_in "$clone" "$work/out" || status=$?
expect "make dist refuses a .git/info/attributes that would change the files, in one line, and makes nothing" \
  '[ "$status" -eq 1 ] &&
   one_line "dist.sh: $clone/.git/info/attributes sets attributes that would change the released files; the release is the commit as it is: move that file aside" &&
   [ ! -e "$work/out" ] && tmp_is_empty' 'show'
rm "$clone/.git/info/attributes"

# 2. A pre-commit hook that runs make dist: git gives it GIT_INDEX_FILE
# and GIT_DIR, of the commit being made.
hooked=$work/hooked
clone_at "$hooked"
printf '#!/bin/sh\nmake -s dist > /dev/null\n' > "$hooked/.git/hooks/pre-commit"
chmod +x "$hooked/.git/hooks/pre-commit"
echo "a change of the user's" >> "$hooked/README.md"
git -C "$hooked" add README.md
status=0
commit "$hooked" -m "a change" > "$work/log" 2>&1 || status=$?
expect "make dist in a pre-commit hook leaves the commit as staged: the user's change alone" \
  '[ "$status" -eq 0 ] && [ "$(git -C "$hooked" diff --name-status HEAD~1 HEAD)" = "$(printf "M\tREADME.md")" ] &&
   [ -z "$(git -C "$hooked" status --porcelain --untracked-files=no)" ] && [ -f "$hooked/dist/$tarball" ]' \
  'show; git -C "$hooked" show --stat HEAD; git -C "$hooked" status --short'

# 3. Another user's clone, as with sudo make dist.
if [ "$(id -u)" -eq 0 ] && id nobody > /dev/null 2>&1; then
  theirs=$work/theirs
  clone_at "$theirs"
  chown -R nobody "$theirs"
  status=0
  dist_in "$theirs" "$work/out" || status=$?
  expect "root's make dist in the user nobody's clone gives the same tarball" \
    '[ "$status" -eq 0 ] && cmp "$work/out/$tarball" "$reference"' 'show'
  rm -rf "${theirs:?}" "$work/out"
else
  echo "skipped: make dist in another user's clone, which needs root and the user nobody"
fi

# 4. The unpacked release, with files of the user's and of a build added.
mkdir "$work/unpacked"
tar -xzf "$reference" -C "$work/unpacked"
unpacked=$work/unpacked/quarzel-$version
echo "SECRET=1" > "$unpacked/.env.local"
mkdir -p "$unpacked/build/x" "$unpacked/web/node_modules/y"
echo built > "$unpacked/build/x/file"
status=0
dist_in "$unpacked" "$work/out" || status=$?
expect "an unpacked release with files added releases its MANIFEST's files alone, the same tarball" \
  '[ "$status" -eq 0 ] && cmp "$work/out/$tarball" "$reference"' 'show; tar -tzf "$work/out/$tarball" | grep -v -x -F -f <(tar -tzf "$reference")'
rm "$unpacked/examples/plus.txt"
status=0
dist_in "$unpacked" "$work/again" || status=$?
expect "an unpacked release that lacks a file of its MANIFEST makes no tarball" \
  '[ "$status" -ne 0 ] && grep -q "examples/plus.txt" "$work/log" && [ ! -e "$work/again/$tarball" ] && tmp_is_empty' 'show'
rm -rf "${work:?}/unpacked" "$work/out" "$work/again"

# 5. Slips in the checkout: each a change, then the one line make dist
# gives, before it makes anything.
slips=(
  "a committed SOURCE_DATE_EPOCH:echo 1798000000 > SOURCE_DATE_EPOCH && git add SOURCE_DATE_EPOCH && touch .env.local:dist.sh: the commit holds SOURCE_DATE_EPOCH, which only a source release holds (dist.sh writes it); remove it from the repository"
  "a VERSION changed but not committed:echo 9.9.9 > VERSION:dist.sh: VERSION says '9.9.9', HEAD's commit $version: the release is the commit's; commit VERSION first"
  "a committed VERSION without a NEWS.md entry:echo 9.9.9 > VERSION && git add VERSION:dist.sh: NEWS.md has no entry for 9.9.9 ('## 9.9.9 (YYYY-MM-DD)'), which the packages' change logs are made from"
)
for row in "${slips[@]}"; do
  what=${row%%:*} rest=${row#*:}
  change=${rest%%:*} message=${rest#*:}
  slipped=$work/slipped
  clone_at "$slipped"
  (cd "$slipped" && eval "$change")
  [ -z "$(git -C "$slipped" diff --cached --name-only)" ] || commit "$slipped" -m "$what"
  status=0
  (cd "$slipped" && timeout --foreground 60 make -s --no-print-directory dist) > "$work/log" 2>&1 || status=$?
  expect "make dist with $what says so in one line and makes nothing" \
    '[ "$status" -ne 0 ] && [ "$(head -n 1 "$work/log")" = "$message" ] && ! grep -v "^make: \*\*\*" "$work/log" | sed 1d | grep -q . &&
     [ ! -e "$slipped/dist" ] && tmp_is_empty' 'show'
  rm -rf "${slipped:?}"
done

# 6. make package's refusals, each before anything is built: the one
# line, dist/ as it was (an earlier release and the user's notes), and
# TMPDIR empty.
dist=$clone/dist
mkdir "$dist"
echo "an earlier release" > "$dist/$tarball"
(cd "$dist" && sha256sum -- * > SHA256SUMS)
echo "the user's own notes" > "$dist/notes.txt"
state_of_dist() { (cd "$dist" && ls -A && sha256sum -- *); }
dist_before=$(state_of_dist)
# package_with MESSAGE_PATTERN [ENV...]: make package in the clone, into
# dist/, refused with one line matching the pattern.
package_refused() {
  local title=$1 message=$2 status=0
  shift 2
  (cd "$clone" && env "$@" timeout --foreground 120 packaging/package.sh dist) > "$work/log" 2>&1 || status=$?
  expect "make package with $title says so in one line before it builds, and leaves dist/ and TMPDIR as they were" \
    '[ "$status" -eq 1 ] && [ "$(wc -l < "$work/log")" -eq 1 ] && grep -qx -- "$message" "$work/log" &&
     [ "$(state_of_dist)" = "$dist_before" ] && tmp_is_empty' 'show'
}
# Each tool missing in turn: PATH is then a folder of links to every
# command but that one.
for missing in npm dpkg-buildpackage rpmbuild; do
  rm -rf "${work:?}/bin"
  mkdir "$work/bin"
  IFS=: read -ra folders <<< "$PATH"
  for folder in "${folders[@]}"; do
    for command in "$folder"/*; do
      name=${command##*/}
      [ "$name" = "$missing" ] || [ -e "$work/bin/$name" ] || ln -s "$command" "$work/bin/$name"
    done
  done
  package_refused "no $missing" "package.sh: $missing is missing; make setup installs what tests/packages.txt names" \
    PATH="$work/bin"
done
package_refused "a HOME that does not exist" \
  "package.sh: HOME ($work/nonexistent) is no folder, and npm's cache is kept there; set npm_config_cache to a folder for it" \
  -u npm_config_cache HOME="$work/nonexistent"
check "and that HOME is not made" [ ! -e "$work/nonexistent" ]
# npm's registry, as the user sets it, at a port where nothing answers,
# and an empty cache.
package_refused "an npm registry that cannot be reached" \
  "package.sh: npm ci cannot fetch the page's packages from its registry or cache (.*127\.0\.0\.1:9.*)" \
  npm_config_registry=http://127.0.0.1:9/ npm_config_fetch_retries=0 npm_config_cache="$work/npm-cache"
rm -rf "${work:?}/npm-cache"
# dist/ a link to nothing, then read-only.
mv "$dist" "$work/dist-aside"
ln -s "$work/gone" "$dist"
state_of_dist() { readlink "$dist"; [ ! -e "$work/gone" ]; }
dist_before=$(state_of_dist)
package_refused "a dangling dist/" "package.sh: dist is a link to $work/gone, which does not exist"
rm "$dist"
mv "$work/dist-aside" "$dist"
state_of_dist() { (cd "$dist" && ls -A && sha256sum -- *); }
dist_before=$(state_of_dist)
if [ "$(id -u)" -eq 0 ] && unshare -m true 2> /dev/null; then
  # Root writes into any folder a mode forbids: the folder is a read-only
  # mount, in a mount namespace of its own.
  read_only=(unshare -m sh -c 'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$@"' "$dist")
  reason="Read-only file system"
else
  chmod a-w "$dist"
  read_only=()
  reason="Permission denied"
fi
status=0
(cd "$clone" && "${read_only[@]}" timeout --foreground 120 packaging/package.sh dist) > "$work/log" 2>&1 ||
  status=$?
chmod u+w "$dist"
expect "make package with a read-only dist/ says so in one line before it builds, and leaves dist/ as it was" \
  '[ "$status" -eq 1 ] && one_line "package.sh: dist cannot be written to: $reason" &&
   [ "$(state_of_dist)" = "$dist_before" ] && tmp_is_empty' 'show'

# 7. A full disk below dist/: a tmpfs with less room than the release,
# in a mount namespace of its own, which goes with the command.
if [ "$(id -u)" -eq 0 ] && unshare -m true 2> /dev/null; then
  mkdir "$work/small"
  # full_disk COMMAND...: COMMAND with a 1 MiB file system at $work/small,
  # holding dist/ as an earlier release left it, with 64 KiB to spare;
  # then the state of that dist/, before and after, in $work/state.
  full_disk() {
    unshare -m bash -c '
      small=$1 dist=$1/dist
      shift
      state() { (cd "$dist" && ls -A && sha256sum -- *); }
      mount -t tmpfs -o size=1m tmpfs "$small"
      mkdir "$dist"
      echo "an earlier release" > "$dist/quarzel-'"$version"'.tar.gz"
      echo "the user'\''s own notes" > "$dist/notes.txt"
      (cd "$dist" && sha256sum -- * > SHA256SUMS)
      head -c $((1024 * 1024 - 96 * 1024)) /dev/zero > "$small/filler" 2> /dev/null || true
      [ "$(df --output=avail -B 1K "$small" | tail -n 1)" -lt 128 ] || { echo "the disk has room left"; exit 2; }
      before=$(state)
      status=0
      "$@" || status=$?
      [ "$before" = "$(state)" ] && ! ls -A "$dist" | grep -q "^\.quarzel-new"
      echo "dist as it was: $?"
      exit "$status"' full_disk "$work/small" "$@"
  }
  status=0
  (cd "$clone" && full_disk timeout --foreground 60 packaging/dist.sh "$work/small/dist") > "$work/log" 2>&1 ||
    status=$?
  expect "make dist onto a full disk fails in one line and leaves dist/ as it was" \
    '[ "$status" -eq 1 ] && [ "$(sed -n 1p "$work/log")" = "dist.sh: the release could not be copied into $work/small/dist (No space left on device); $work/small/dist is as it was" ] &&
     [ "$(sed 1d "$work/log")" = "dist as it was: 0" ] && tmp_is_empty' 'show'
  # make package publishes as make dist does: several files, SHA256SUMS
  # last, the second too large for the room left.
  mkdir "$work/release"
  head -c 1000 /dev/urandom > "$work/release/quarzel-$version.tar.gz"
  head -c 400000 /dev/urandom > "$work/release/quarzel-$version.html"
  (cd "$work/release" && sha256sum -- * > SHA256SUMS)
  publish_into() {
    # shellcheck source=packaging/release.sh
    . packaging/release.sh
    trap close_outdir EXIT
    open_outdir package.sh "$1"
    publish package.sh "$work/release" "quarzel-$version.tar.gz" "quarzel-$version.html" SHA256SUMS
  }
  status=0
  full_disk bash -c "work='$work' version='$version'; $(declare -f publish_into); publish_into \"\$0\"" "$work/small/dist" \
    > "$work/log" 2>&1 || status=$?
  expect "make package's publishing onto a full disk publishes none of the release and leaves dist/ as it was" \
    '[ "$status" -eq 1 ] && grep -q "^package.sh: the release could not be copied into .*(No space left on device)" "$work/log" &&
     [ "$(sed 1d "$work/log")" = "dist as it was: 0" ]' 'show'
else
  echo "skipped: a full disk below dist/, which needs root for its tmpfs"
fi

# 8. make clean and make distclean, with dist/ as make package left it
# beside the user's notes and another version's release.
for name in "${release_packages[@]}" "$tarball"; do echo "$name" > "$dist/$name"; done
(cd "$dist" && sha256sum -- quarzel* > SHA256SUMS)
echo "an older release" > "$dist/quarzel-0.9.0.tar.gz"
status=0
(cd "$clone" && timeout --foreground 60 make -s clean) > "$work/log" 2>&1 || status=$?
expect "make clean leaves dist/ whole" \
  '[ "$status" -eq 0 ] && [ "$(ls -A "$dist" | wc -l)" -eq $((${#release_packages[@]} + 4)) ]' 'show; ls -A "$dist"'
status=0
(cd "$clone" && timeout --foreground 60 make -s distclean) > "$work/log" 2>&1 || status=$?
expect_files "make distclean removes the release's files from dist/ and leaves the rest" \
  "$([ "$status" -eq 0 ] && listed "$dist")" "$(printf 'notes.txt\nquarzel-0.9.0.tar.gz')"
rm "$dist/notes.txt" "$dist/quarzel-0.9.0.tar.gz"
echo "made" > "$dist/$tarball"
status=0
(cd "$clone" && timeout --foreground 60 make -s distclean) > "$work/log" 2>&1 || status=$?
expect "make distclean after make dist alone removes its tarball, and dist/ once empty" \
  '[ "$status" -eq 0 ] && [ ! -e "$dist" ]' 'show; ls -A "$dist"'

summary
