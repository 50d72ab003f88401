#!/usr/bin/env bash
# make package stopped and failing, run in a clone whose path holds a
# blank, a backslash and a '$':
#   - INT, TERM, HUP and QUIT, sent to make package's process group as a
#     terminal sends Ctrl-C, a hang-up or Ctrl-\, while dpkg-buildpackage,
#     rpmbuild or the page's build runs: make package stops, dist/ holds
#     the earlier release and the user's notes as they were, no process
#     of it runs on, and nothing is left in its TMPDIR;
#   - a compile error: make package fails and shows the compiler's own
#     message, naming the file and the line;
#   - a compiler that fails as CMake configures: make package shows the
#     logs that CMake names ('See also'), which go with its work folder;
#   - a committed link out of the tree: make dist refuses it in one line;
#   - a TMPDIR whose path make cannot take: one line says why.
# Each run has a time limit and keeps all its output, which is bounded
# by what make package prints.
#
#   check_faults.sh [PART...]
#
# Each PART is a signal's name, INT, TERM, HUP or QUIT, whose runs are
# tried, or "failures", the compile error, the failing compiler, the
# link and the TMPDIR;
# every part when none is named. Each part needs a make package of its
# own for each run: install-check runs each part as a test of its own,
# in its own clone, beside the others.
# Each check's condition is shell code in single quotes, which expect runs
# when its turn comes: shellcheck cannot see the variables it reads.
# shellcheck disable=SC2016,SC2034
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)
parts=("$@")
[ $# -gt 0 ] || parts=(INT TERM HUP QUIT failures)
signals=()
for part in "${parts[@]}"; do
  case $part in
    INT | TERM | HUP | QUIT) signals+=("$part") ;;
    failures) ;;
    *) echo "usage: check_faults.sh [INT|TERM|HUP|QUIT|failures]..." >&2; exit 2 ;;
  esac
done

# shellcheck source=tests/install/checks.sh
. tests/install/checks.sh
# npm's cache and its logs stay below this test's TMPDIR.
export npm_config_cache=$work/npm-cache

clone="$work/a b\\c \$d"
git clone -q "$repo" "$clone"
git -C "$clone" checkout -q "$(git rev-parse HEAD)"
dist=$clone/dist
# dist/ as an earlier make package left it, beside a file of the user's.
mkdir "$dist"
echo "an earlier release" > "$dist/quarzel-$version.tar.gz"
(cd "$dist" && sha256sum -- * > SHA256SUMS)
echo "the user's own notes" > "$dist/notes.txt"
state_of_dist() { (cd "$dist" && ls -A && sha256sum -- *); }
dist_before=$(state_of_dist)

tmp=$work/package-tmp
mkdir "$tmp"
# The moments a signal comes at, each a folder of make package's work
# that is there while that tool runs.
moments=("dpkg-buildpackage:debian/quarzel-$version/debian/.debhelper" "rpmbuild:rpm/BUILD"
         "the page's build:source/quarzel-$version/build/package-web")

# The make runs in a process group of its own, as a shell with job
# control starts a command, so that the group can be signalled as a
# terminal signals it. Ctrl-\ dumps no core here.
ulimit -c 0
set -m
for signal in "${signals[@]}"; do
  for moment in "${moments[@]}"; do
    what=${moment%%:*} folder=${moment#*:}
    TMPDIR=$tmp make -C "$clone" --no-print-directory package > "$work/row.log" 2>&1 &
    group=$!
    # The moment comes later when other builds run beside this one.
    reached=false
    for _ in $(seq 1 6000); do
      if compgen -G "$tmp/quarzel-package.*/$folder" > /dev/null; then reached=true; break; fi
      kill -0 "$group" 2> /dev/null || break
      sleep 0.05
    done
    kill "-$signal" -- "-$group" 2> /dev/null || true
    status=0
    wait "$group" || status=$?
    # make may end before the shells and tools below it are done.
    for _ in $(seq 1 600); do kill -0 -- "-$group" 2> /dev/null || break; sleep 0.1; done
    title="$signal to make package's process group while $what runs"
    expect "$title: it came while $what ran, and make package failed" \
      '$reached && [ "$status" -ne 0 ]' 'cat "$work/row.log"'
    expect "$title: no process of it is left" '! kill -0 -- "-$group" 2> /dev/null' 'ps -o pid,args -g "$group"'
    expect "$title: dist/ holds the earlier release and the user's notes as they were" \
      '[ "$(state_of_dist)" = "$dist_before" ]' 'state_of_dist'
    expect "$title: nothing is left in TMPDIR" '[ -z "$(ls -A "$tmp")" ]' 'ls -la "$tmp"'
    rm -rf "${tmp:?}"/*
  done
done
set +m
[[ " ${parts[*]} " == *" failures "* ]] || { summary; exit; }

# A compile error in the release: the compiler's message reaches the
# user, with the file and the line.
printf 'int broken() { return undeclared_name; }\n' >> "$clone/src/stack.cpp"
git -C "$clone" -c user.name=t -c user.email=t@t.invalid commit -q -am "a compile error"
status=0
TMPDIR=$tmp timeout --foreground 600 make -C "$clone" --no-print-directory package > "$work/row.log" 2>&1 || status=$?
expect "a compile error fails make package, which shows the compiler's message" \
  '[ "$status" -ne 0 ] && grep -q "stack.cpp:[0-9]*:[0-9]*: error: .undeclared_name. was not declared" "$work/row.log"' \
  'cat "$work/row.log"'
expect "a failed make package leaves dist/ as it was and nothing in TMPDIR" \
  '[ "$(state_of_dist)" = "$dist_before" ] && [ -z "$(ls -A "$tmp")" ]' 'state_of_dist; ls -la "$tmp"'

# A compiler that fails as CMake first tries it: CMake names its own logs,
# in the work folder that goes, and make package shows them first.
mkdir "$work/failing"
printf '#!/bin/sh\necho "this compiler compiles nothing" >&2\nexit 1\n' > "$work/failing/g++"
cp "$work/failing/g++" "$work/failing/c++"
chmod +x "$work/failing/g++" "$work/failing/c++"
status=0
PATH="$work/failing:$PATH" TMPDIR=$tmp timeout --foreground 600 make -C "$clone" --no-print-directory package \
  > "$work/row.log" 2>&1 || status=$?
expect "a compiler that fails as CMake configures: make package shows the logs CMake names, before they go" \
  '[ "$status" -ne 0 ] && grep -q "^See also \".*/CMakeFiles/CMakeError.log\"" "$work/row.log" &&
   grep -F -A 1 -- "--- $tmp/quarzel-package." "$work/row.log" | grep -q "CMakeError.log:\$" &&
   [ "$(state_of_dist)" = "$dist_before" ] && [ -z "$(ls -A "$tmp")" ]' 'cat "$work/row.log"'

# A committed link out of the tree, which make dist refuses.
echo "the packager's own file" > "$work/private.txt"
ln -s "$work/private.txt" "$clone/examples/zz.txt"
git -C "$clone" add examples/zz.txt
git -C "$clone" -c user.name=t -c user.email=t@t.invalid commit -q -m "a link out of the tree"
status=0
TMPDIR=$tmp timeout --foreground 60 make -C "$clone" -s --no-print-directory dist > "$work/row.log" 2>&1 || status=$?
expect "make dist refuses a committed link out of the tree, naming it, and leaves dist/ and TMPDIR as they were" \
  '[ "$status" -ne 0 ] && grep -qxF "dist.sh: examples/zz.txt is a link to $work/private.txt, outside the source tree; the release holds no such link" "$work/row.log" &&
   [ "$(state_of_dist)" = "$dist_before" ] && [ -z "$(ls -A "$tmp")" ]' 'cat "$work/row.log"'

# A TMPDIR that make and rpmbuild cannot take.
mkdir "$work/t mp"
status=0
TMPDIR="$work/t mp" timeout --foreground 60 "$clone/packaging/package.sh" "$dist" > "$work/row.log" 2>&1 || status=$?
expect "make package with a blank in TMPDIR says in one line why it stops, and leaves TMPDIR empty" \
  '[ "$status" -eq 1 ] && [ "$(wc -l < "$work/row.log")" -eq 1 ] && grep -q "^package.sh: TMPDIR .* set TMPDIR" "$work/row.log" &&
   [ -z "$(ls -A "$work/t mp")" ]' 'cat "$work/row.log"'

summary
