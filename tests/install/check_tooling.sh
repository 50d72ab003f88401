#!/usr/bin/env bash
# The install, uninstall, package and setup tools tried as a careless or
# hostile user would: none of them may touch a file it did not make.
#   0. make install with nothing built, or with a build older than its
#      source, and that no make install writes into the build tree;
#   1. uninstall with a record edited to name files outside the install,
#      by an absolute path, through '..', or with a PREFIX that climbs;
#   2. uninstall after an installed folder was swapped for a link;
#   3. PREFIX and DESTDIR with backquotes, $( ), quotes, a leading '-' and
#      a line end, taken literally or refused; and given to uninstall
#      again as install took them;
#   4. make install under umask 077;
#   5. the manual page after a second install elsewhere, after a plain
#      cmake --install --prefix, and its example run as printed, from a
#      prefix with blanks;
#   6. an install that fails half-way, one interrupted, one killed
#      outright, and two at once;
#   7. make_packages.py --out on a folder of the user's and on the source
#      tree, a run that fails, and SOURCE_DATE_EPOCH out of range;
#   8. setup.sh when apt-get fails.
# Every command has a time limit.
# Each check's condition is shell code in single quotes, which expect runs
# when its turn comes, so the variables it reads are set before it and
# expand then: shellcheck cannot see that.
# shellcheck disable=SC2016,SC2034
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)
# shellcheck source=tests/install/checks.sh
. tests/install/checks.sh

build=build/program
export TMPDIR=$work/tmp  # the tools' own temporary files, which must all go
mkdir -p "$TMPDIR"

# listed_with_sums FOLDER: every file and link below FOLDER, with its
# content's sum.
listed_with_sums() { (cd "$1" && find . \( -type f -o -type l \) -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum) || true; }
# install_to RECORD DESTDIR PREFIX [VARIABLE=VALUE...]: make install, its
# output in $work/log.
install_to() {
  local record=$1 destdir=$2 prefix=$3
  shift 3
  timeout --foreground 300 make -s --no-print-directory install "INSTALL_RECORD=$record" "DESTDIR=$destdir" "PREFIX=$prefix" "$@" \
    > "$work/log" 2>&1
}
uninstall_from() { timeout --foreground 120 make -s --no-print-directory uninstall "INSTALL_RECORD=$1" > "$work/log" 2>&1; }
show_log() { cat "$work/log"; }
temporary_folder_is_empty() { [ -z "$(ls -A "$TMPDIR")" ]; }

# 0. make install installs what make built, and never builds.
rm -rf "${repo:?}/$build"
status=0
install_to "$work/unbuilt-record" "$work/unbuilt" /opt/q || status=$?
expect "make install with nothing built says to run make first, and installs nothing" \
  '[ "$status" -ne 0 ] && [ "$(head -n 1 "$work/log")" = "make install: nothing is built in $build; run make first" ] &&
   [ ! -e "$work/unbuilt" ] && [ ! -e "$work/unbuilt-record" ] && [ ! -e "$build" ]' \
  'show_log'
timeout --foreground 600 make -s --no-print-directory > "$work/log" 2>&1 || { show_log; exit 1; }
# In a copy of the tree, whose source is then changed.
stale=$work/stale
mkdir -p "$stale"
copy_source "$stale"
(cd "$stale" && timeout --foreground 600 make -s --no-print-directory) > "$work/log" 2>&1 || { show_log; exit 1; }
touch -d '+1 minute' "$stale/src/image.cpp"
status=0
(cd "$stale" && install_to "$work/unbuilt-record" "$work/unbuilt" /opt/q) || status=$?
expect "make install from a build older than its source says to run make first, and installs nothing" \
  '[ "$status" -ne 0 ] &&
   [ "$(head -n 1 "$work/log")" = "make install: $build/quarzel is older than src/image.cpp; run make first" ] &&
   [ ! -e "$work/unbuilt" ] && [ ! -e "$work/unbuilt-record" ]' \
  'show_log'
rm -rf "${stale:?}"
timeout --foreground 600 make -s --no-print-directory > "$work/log" 2>&1 || { show_log; exit 1; }
# What no make install may change.
built=$(listed_with_sums "$build")

# 1. A record edited to name files outside the install.
victims=$work/victims
mkdir -p "$victims"
echo "a user's own file" > "$victims/thesis.txt"
sum=$(sha256sum "$victims/thesis.txt" | cut -d' ' -f1)
root=$work/root
record=$work/record
install_to "$record" "$root" /opt/q || { show_log; exit 1; }
before=$(listed_with_sums "$victims")
{
  echo "file $sum /opt/q/../../../victims/thesis.txt"
  echo "file $sum /opt/q/share/doc/quarzel/../../../../../../victims/thesis.txt"
  echo "file $sum $victims/thesis.txt"
} >> "$record"
status=0
uninstall_from "$record" || status=$?
expect "uninstall refuses and names the record's entries that climb out or name another path, and removes the rest" \
  '[ "$status" -eq 0 ] && [ "$(listed_with_sums "$victims")" = "$before" ] && [ ! -e "$root" ] &&
   [ "$(grep -c "^refused, not a file this build installs: " "$work/log")" -eq 3 ] &&
   grep -qxF "refused, not a file this build installs: $victims/thesis.txt" "$work/log"' \
  'show_log'

# A record made by hand, with no DESTDIR, naming the file by its own path.
printf 'destdir \nprefix /opt/q\nstate complete\nfile %s %s\n' "$sum" "$victims/thesis.txt" > "$work/forged"
status=0
uninstall_from "$work/forged" || status=$?
expect "uninstall refuses a forged record's absolute path, and removes nothing" \
  '[ "$status" -eq 0 ] && [ "$(listed_with_sums "$victims")" = "$before" ] &&
   [ "$(cat "$work/log")" = "refused, not a file this build installs: $victims/thesis.txt" ]' \
  'show_log'

# The record's own DESTDIR and PREFIX, edited so that an installed name
# leads outside: with '..' the whole uninstall is refused.
install_to "$record" "$root" /opt/q || { show_log; exit 1; }
mkdir -p "$victims/bin"
cp "$root/opt/q/bin/quarzel" "$victims/bin/quarzel"
before=$(listed_with_sums "$victims")
sed -i "s|^prefix .*|prefix /opt/q/../../../victims|" "$record"
status=0
uninstall_from "$record" || status=$?
expect "uninstall refuses a record whose PREFIX climbs with '..', and removes nothing" \
  '[ "$status" -ne 0 ] && [ "$(listed_with_sums "$victims")" = "$before" ] &&
   grep -qF "make uninstall: the record'\''s DESTDIR or PREFIX holds '\''..'\''" "$work/log" &&
   [ -f "$root/opt/q/bin/quarzel" ]' \
  'show_log'
sed -i "s|^prefix .*|prefix /opt/q|" "$record"
uninstall_from "$record" || { show_log; exit 1; }
rm -rf "${victims:?}/bin"

# 2. An installed folder swapped for a link to a folder holding the same
# files.
install_to "$record" "$root" /opt/q || { show_log; exit 1; }
other=$victims/other
mv "$root/opt/q/share/doc/quarzel" "$other"
ln -s "$other" "$root/opt/q/share/doc/quarzel"
before=$(listed_with_sums "$other")
status=0
uninstall_from "$record" || status=$?
expect "uninstall goes through no link where the install made a folder, names it, and removes the rest" \
  '[ "$status" -eq 0 ] && [ "$(listed_with_sums "$other")" = "$before" ] && [ -L "$root/opt/q/share/doc/quarzel" ] &&
   grep -qxF "left, reached through a link: $root/opt/q/share/doc/quarzel/README.md (the link is $root/opt/q/share/doc/quarzel)" \
     "$work/log" &&
   grep -qxF "left, a link where the install made a folder: $root/opt/q/share/doc/quarzel" "$work/log" &&
   [ ! -e "$root/opt/q/bin/quarzel" ]' \
  'show_log'
rm -rf "$root" "$other"

# 3. Values that a shell or make would run or split, taken literally.
odd_prefix="/opt/a \`touch $work/ran-backquotes\` \$(touch $work/ran-dollar) \$(shell touch $work/ran-make) \"q\" it's"
nothing_ran() { [ ! -e "$work/ran-backquotes" ] && [ ! -e "$work/ran-dollar" ] && [ ! -e "$work/ran-make" ]; }
status=0
install_to "$record" "$root" "$odd_prefix" || status=$?
expect "make install takes a PREFIX with backquotes, \$( ), \$(shell ) and quotes literally and runs nothing in it" \
  '[ "$status" -eq 0 ] && [ -x "$root$odd_prefix/bin/quarzel" ] && nothing_ran &&
   grep -qxF "prefix $odd_prefix" "$record"' \
  'show_log'
status=0
uninstall_from "$record" || status=$?
check "make uninstall removes that install, running nothing either" \
  test "$status" -eq 0 -a ! -e "$root" -a ! -e "$work/ran-backquotes" -a ! -e "$work/ran-dollar" -a ! -e "$work/ran-make"

# A relative DESTDIR with a leading '-', given to the script itself from
# another folder.
status=0
(cd "$work" && timeout --foreground 120 "$repo/packaging/install.sh" install "$record" "$repo/$build" "-stage \$HOME" /-opt) \
  > "$work/log" 2>&1 || status=$?
check "a DESTDIR with a leading '-' is a folder below the current one" \
  test "$status" -eq 0 -a -x "$work/-stage \$HOME/-opt/bin/quarzel"
uninstall_from "$record" || { show_log; exit 1; }
check "and uninstall removes it" [ ! -e "$work/-stage \$HOME" ]

for case in "a line end|/opt/a
b|make install: DESTDIR and PREFIX may not hold a line end" \
            "a relative PREFIX|opt/q|make install: PREFIX must be an absolute path: opt/q" \
            "a PREFIX with '..'|/opt/../q|make install: DESTDIR and PREFIX may not hold '..'"; do
  what=${case%%|*} rest=${case#*|}
  value=${rest%|*} message=${rest#*|}
  status=0
  timeout --foreground 120 packaging/install.sh install "$work/refused-record" "$build" "$root" "$value" > "$work/log" 2>&1 ||
    status=$?
  expect "install refuses $what with one line, and installs nothing" \
    '[ "$status" -eq 1 ] && [ "$(cat "$work/log")" = "$message" ] && [ ! -e "$root" ] &&
     [ ! -e "$work/refused-record" ]' \
    'show_log'
done

# Through make, a line end in PREFIX or DESTDIR gets install.sh's own
# refusal, not a shell's syntax error.
for variable in PREFIX DESTDIR; do
  status=0
  timeout --foreground 300 make -s --no-print-directory install "INSTALL_RECORD=$work/line-end-record" "$variable=/opt/a
b" > /dev/null 2> "$work/log" || status=$?
  expect "make install refuses a $variable with a line end in install.sh's one line" \
    '[ "$status" -ne 0 ] && [ "$(head -n 1 "$work/log")" = "make install: DESTDIR and PREFIX may not hold a line end" ] &&
     ! grep -q "Syntax error" "$work/log" && [ ! -e "$work/line-end-record" ]' \
    'show_log'
done

# An INSTALL_RECORD that names a file of the user's, no record.
echo "a user's own file" > "$work/notes.txt"
for action in install uninstall; do
  case $action in install) outcome=installed ;; *) outcome=removed ;; esac
  status=0
  timeout --foreground 300 make -s --no-print-directory "$action" "INSTALL_RECORD=$work/notes.txt" "DESTDIR=$work/notes-root" \
    > /dev/null 2> "$work/log" || status=$?
  expect "make $action refuses an INSTALL_RECORD that is no record, and leaves the file alone" \
    '[ "$status" -ne 0 ] && [ "$(cat "$work/notes.txt")" = "a user'\''s own file" ] && [ ! -e "$work/notes-root" ] &&
     [ "$(head -n 1 "$work/log")" = "make $action: INSTALL_RECORD names $work/notes.txt, which is no install record; nothing $outcome" ]' \
    'show_log'
done

# A package of the system's installed over the same place since: its
# file is the package's now, and uninstall leaves it.
if command -v dpkg-deb > /dev/null && command -v dpkg > /dev/null && [ "$(id -u)" -eq 0 ]; then
  system=$work/system
  install_to "$record" "$system" /usr || { show_log; exit 1; }
  owner=$work/owner
  mkdir -p "$owner/DEBIAN" "$owner/usr/share/doc/quarzel/examples" "$system/var/lib/dpkg/info" "$system/var/lib/dpkg/updates"
  touch "$system/var/lib/dpkg/status"
  printf 'Package: quarzel-owner-check\nVersion: 1\nArchitecture: all\nMaintainer: check <check@invalid>\nDescription: owns a file\n' \
    > "$owner/DEBIAN/control"
  cp examples/plus.txt "$owner/usr/share/doc/quarzel/examples/plus.txt"
  dpkg-deb --root-owner-group --build "$owner" "$work/owner.deb" > /dev/null
  timeout --foreground 120 dpkg --root="$system" --force-script-chrootless -i "$work/owner.deb" > "$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log"; exit 1; }
  status=0
  uninstall_from "$record" || status=$?
  expect "uninstall leaves a file that the system's package manager owns, and says so" \
    '[ "$status" -eq 0 ] && [ -f "$system/usr/share/doc/quarzel/examples/plus.txt" ] &&
     grep -qxF "left, owned by a package (dpkg: quarzel-owner-check): $system/usr/share/doc/quarzel/examples/plus.txt" "$work/log" &&
     [ ! -e "$system/usr/bin/quarzel" ] && [ -z "$(dpkg --root="$system" -V 2>&1)" ]' \
    'show_log; dpkg --root="$system" -V'
  rm -rf "${work:?}/system" "${work:?}/owner" "${work:?}/owner.deb"
fi

# Uninstall takes the words install took, compared as install took them:
# a relative DESTDIR, and a PREFIX with a slash at its end.
status=0
(cd "$work" && timeout --foreground 300 "$repo/packaging/install.sh" install "$work/words-record" "$repo/$build" stage /opt/q/ &&
   timeout --foreground 120 "$repo/packaging/install.sh" uninstall "$work/words-record" --destdir stage --prefix /opt/q/) \
  > "$work/log" 2>&1 || status=$?
expect "uninstall takes the relative DESTDIR and the PREFIX with a slash at its end that install took" \
  '[ "$status" -eq 0 ] && [ ! -e "$work/stage/opt/q/bin/quarzel" ] && [ ! -e "$work/words-record" ]' \
  'show_log'
rm -rf "${work:?}/stage"

# 4. Modes under umask 077.
status=0
(umask 077 && install_to "$record" "$root" /opt/q) || status=$?
modes=$(find "$root" -printf '%m %y %P\n' | LC_ALL=C sort -k3)
odd_modes=$(printf '%s\n' "$modes" | grep -v -e '^755 d ' -e '^644 f ' -e '^755 f opt/q/bin/quarzel$' || true)
expect "make install under umask 077 makes folders 0755, files 0644 and the program 0755" \
  '[ "$status" -eq 0 ] && [ -z "$odd_modes" ] && [ "$(stat -c %a "$record")" = 644 ]' \
  'printf '\''%s\n'\'' "$modes"'
uninstall_from "$record" || { show_log; exit 1; }

# 5. The manual page names the examples where each install put them.
page_line() { grep -x '\$ cd .*' "$1/share/man/man1/quarzel.1"; }
install_to "$record" "$root" /opt/first || { show_log; exit 1; }
install_to "$record" "$root" /opt/second || { show_log; exit 1; }
check "after installs to two prefixes, the second's manual page names its own examples" \
  [ "$(page_line "$root/opt/second")" = "\$ cd /opt/second/share/doc/quarzel/examples" ]
check "and the first's still names the first's" \
  [ "$(page_line "$root/opt/first")" = "\$ cd /opt/first/share/doc/quarzel/examples" ]
uninstall_from "$record" || { show_log; exit 1; }
rm -rf "$root"
manifest_was_there=false
[ ! -e "$build/install_manifest.txt" ] || manifest_was_there=true
DESTDIR=$root timeout --foreground 120 cmake --install "$build" --prefix /opt/plain > "$work/log" 2>&1 || { show_log; exit 1; }
# CMake's own install lists what it installed in the build tree.
$manifest_was_there || rm -f "$build/install_manifest.txt"
check "after cmake --install --prefix, the manual page names that prefix's examples" \
  [ "$(page_line "$root/opt/plain")" = "\$ cd /opt/plain/share/doc/quarzel/examples" ]
rm -rf "$root"

# The page's example, typed as it is printed, from a prefix with blanks
# and a quote: the cd line and the answers' line, run by sh.
prefix="$work/my prefix's folder"
install_to "$record" "" "$prefix" || { show_log; exit 1; }
shown=$(mandoc -Tascii "$prefix/share/man/man1/quarzel.1" | col -b)
cd_line=$(printf '%s\n' "$shown" | sed -n 's/^[[:space:]]*\$ \(cd .*\)$/\1/p')
answers_line=$(printf '%s\n' "$shown" | sed -n 's/^[[:space:]]*\$ \(printf .*\) | quarzel$/\1/p')
output=$(PATH="$prefix/bin:$PATH" timeout --foreground 30 sh -c "$cd_line && $answers_line | quarzel" 2>&1 | head -c 65536)
check "the manual page's example, run as printed from a prefix with blanks and a quote, ends the session" \
  [ "${output##*
}" = "Enter the point at which the fill should start (x,y):All done." ]
uninstall_from "$record" || { show_log; exit 1; }

# 6. An install that fails half-way: a file where the examples' folder
# goes. The record names it, and uninstall undoes it.
mkdir -p "$root/opt/q/share/doc/quarzel"
touch "$root/opt/q/share/doc/quarzel/examples"
status=0
install_to "$record" "$root" /opt/q || status=$?
expect "an install that fails half-way says so, and its record names it as unfinished" \
  '[ "$status" -ne 0 ] &&
   grep -qxF "make install: cannot write $root/opt/q/share/doc/quarzel/examples: File exists; the record names what was installed, and make uninstall removes it" "$work/log" &&
   [ -f "$root/opt/q/bin/quarzel" ] && grep -qx "state installing" "$record"' \
  'show_log'
rm "$root/opt/q/share/doc/quarzel/examples"
uninstall_from "$record" || { show_log; exit 1; }
# The folders down to share/doc/quarzel were there before the install.
check "uninstall of the failed install leaves nothing of it" \
  [ "$(find "$root" | LC_ALL=C sort | tr '\n' ' ')" = "$root $root/opt $root/opt/q $root/opt/q/share $root/opt/q/share/doc $root/opt/q/share/doc/quarzel " ]
rm -rf "$root"
check "and the install left nothing in the temporary folder" temporary_folder_is_empty

# Interrupted as Ctrl-C would: INT to the whole process group, while the
# install is under way. A cp ahead of the real one on PATH holds the
# install once it has written the licence beside its place, after the
# program is in place and before the record is marked complete, until
# the signal has been sent.
mkdir -p "$work/bin"
{
  echo '#!/bin/sh'
  printf '%q "$@" || exit\n' "$(command -v cp)"
  # shellcheck disable=SC2016  # the wrapper's own arguments
  printf 'for last; do :; done; if [ "$last" = %q ]; then touch %q; while [ ! -e %q ]; do sleep 0.05; done; fi\n' \
    "$root/opt/q/share/doc/quarzel/LICENSE.installing" "$work/copied" "$work/go on"
} > "$work/bin/cp"
chmod +x "$work/bin/cp"
# interrupt_install SIGNAL: make install, held by that cp, then SIGNAL to
# its process group; its status in $status.
interrupt_install() {
  rm -f "$record" "$work/copied" "$work/go on"
  # A command started in the background ignores INT; a terminal's
  # foreground job, which this stands for, does not.
  PATH="$work/bin:$PATH" env --default-signal=INT setsid make -s --no-print-directory install "INSTALL_RECORD=$record" \
    "DESTDIR=$root" PREFIX=/opt/q > "$work/log" 2>&1 &
  local installer=$!
  for _ in $(seq 1 3000); do
    if [ -e "$work/copied" ] || ! kill -0 "$installer" 2> /dev/null; then break; fi
    sleep 0.01
  done
  kill "-$1" -- "-$installer" 2> /dev/null || true
  # The held cp then finishes, as it would have had nothing held it;
  # killed outright, the install finishes nothing.
  sleep 0.2
  [ "$1" = KILL ] || : > "$work/go on"
  status=0
  # The shell would say how the job ended, which the checks below tell.
  { wait "$installer"; } 2> /dev/null || status=$?
}
interrupt_install INT
expect "an interrupted install says so, removes its partial file, and its record names what it installed" \
  '[ "$status" -ne 0 ] && [ -x "$root/opt/q/bin/quarzel" ] && grep -qx "state installing" "$record" &&
   [ -z "$(find "$root" -name "*.installing")" ] && [ ! -e "$root/opt/q/share/doc/quarzel/LICENSE" ] &&
   grep -qxF "make install: interrupted; the record names what was installed, and make uninstall removes it" \
     "$work/log"' \
  'echo "status $status"; show_log; find "$root"'
uninstall_from "$record" || { show_log; exit 1; }
check "uninstall of the interrupted install leaves nothing of it" [ ! -e "$root" ]
check "and the interrupted install left nothing in the temporary folder" temporary_folder_is_empty

# Killed outright, as a power cut would stop it, the install leaves its
# partial file; uninstall removes that too. The install's work runs in a
# session of its own, which is killed too.
interrupt_install KILL
worker=$(pgrep -o -f -- "install\.sh install $record" || true)
[ -z "$worker" ] || pkill -KILL -s "$(ps -o sid= -p "$worker" | tr -d ' ')" || true
check "and the install's session is gone" [ -z "$(pgrep -f -- "install\.sh install $record" || true)" ]
expect "uninstall after an install killed part-way removes its partly written file and the rest" \
  '[ -f "$root/opt/q/share/doc/quarzel/LICENSE.installing" ] && uninstall_from "$record" && [ ! -e "$root" ] &&
   grep -qxF "removed, partly written: $root/opt/q/share/doc/quarzel/LICENSE.installing" "$work/log" &&
   [ ! -e "$record" ]' \
  'show_log; find "$root"'
rm -rf "${work:?}/bin/cp" "$root" "${TMPDIR:?}"/*

# Two installs at once, to two places, with one record.
status_one=0 status_two=0
timeout --foreground 120 packaging/install.sh install "$record" "$build" "$root/one" /opt/q > "$work/one.log" 2>&1 &
one=$!
timeout --foreground 120 packaging/install.sh install "$record" "$build" "$root/two" /opt/q > "$work/two.log" 2>&1 &
two=$!
wait "$one" || status_one=$?
wait "$two" || status_two=$?
whole=$(grep -c '^file ' "$record" || true)
expect "two installs at once both succeed and leave one whole record" \
  '[ "$status_one" -eq 0 ] && [ "$status_two" -eq 0 ] && [ "$whole" -eq 8 ] &&
   grep -qx "state complete" "$record" && [ -z "$(find "$(dirname "$record")" -maxdepth 1 -name '\''record.*'\'')" ]' \
  'cat "$work/one.log" "$work/two.log" "$record"'
rm -rf "$root" "$record"
expect "no make install or uninstall wrote into the build tree" '[ "$(listed_with_sums "$build")" = "$built" ]' \
  'diff <(printf "%s\n" "$built") <(listed_with_sums "$build") || true'

# 7. make_packages.py keeps the user's files.
epoch=$source_epoch
packages=${release_packages[*]}
make_packages() { SOURCE_DATE_EPOCH=$epoch timeout --foreground 600 "$@" > "$work/log" 2>&1; }
# only_packages_added BEFORE AFTER: AFTER is BEFORE with the packages added.
only_packages_added() {
  [ "$(printf '%s\n' "$2" | grep -v -e ' \./quarzel[-_]1' || true)" = "$(printf '%s\n' "$1" | grep -v -e ' \./quarzel[-_]1' || true)" ]
}
out=$work/Documents
mkdir -p "$out/thesis"
echo "chapter one" > "$out/thesis/chapter.txt"
echo "an older package" > "$work/older.deb"
cp "$work/older.deb" "$out/quarzel_${version}-1_amd64.deb"
before=$(listed_with_sums "$out")
status=0
make_packages packaging/make_packages.py --out "$out" || status=$?
present=true
for package in $packages; do [ -s "$out/$package" ] || present=false; done
expect "make_packages.py --out a folder of the user's adds the packages and keeps every other file" \
  '[ "$status" -eq 0 ] && only_packages_added "$before" "$(listed_with_sums "$out")" && $present &&
   ! cmp -s "$work/older.deb" "$out/quarzel_${version}-1_amd64.deb" &&
   [ -z "$(find "$out" -name '\''.quarzel*'\'')" ]' \
  'show_log; ls -la "$out"'

# A run that fails part-way (rpmbuild missing) keeps the earlier packages.
before=$(listed_with_sums "$out")
printf '#!/bin/sh\necho "rpmbuild: broken" >&2\nexit 1\n' > "$work/bin/rpmbuild"
chmod +x "$work/bin/rpmbuild"
status=0
PATH="$work/bin:$PATH" make_packages packaging/make_packages.py --out "$out" || status=$?
check "a package run that fails keeps the earlier packages as they were and leaves nothing half made" \
  test "$status" -eq 1 -a "$(listed_with_sums "$out")" = "$before" -a -z "$(find "$out" -name '.quarzel*')"
check "and leaves nothing in the temporary folder" temporary_folder_is_empty

# --out . in the source tree itself: a copy of it, with a file of the
# user's and the repository's own folder.
tree=$work/tree
mkdir -p "$tree"
copy_source "$tree"
mkdir -p "$tree/.git" && echo "a repository" > "$tree/.git/HEAD"
echo "my notes" > "$tree/notes.txt"
before=$(listed_with_sums "$tree" | grep -v ' \./build/')
status=0
(cd "$tree" && make_packages packaging/make_packages.py --out .) || status=$?
check "make_packages.py --out . in the source tree adds the packages and keeps every file of the tree" \
  test "$status" -eq 0 -a -s "$tree/quarzel_${version}-1_amd64.deb" -a \
  "$(listed_with_sums "$tree" | grep -v ' \./build/' | grep -v -e ' \./quarzel[-_]1')" = "$before"
[ "$status" -eq 0 ] || show_log

# SOURCE_DATE_EPOCH that no package can hold, refused alike by every
# release tool, from the environment or from a release's own file, before
# anything is written, in one line that no other tool restates.
range="is not a whole number of seconds from 315532800 (1980-01-01) to 2147483647 (2038-01-19), the times that every package format holds"
for value in '²' 99999999999 0 315532799 2147483648 4000000000 1e9 ' 1' -1; do
  for tool in make_dist.py make_packages.py make_release.py; do
    out=$work/out-$RANDOM
    mkdir "$out"
    status=0
    SOURCE_DATE_EPOCH=$value timeout --foreground 60 "packaging/$tool" --out "$out" > "$work/log" 2>&1 || status=$?
    expect "SOURCE_DATE_EPOCH=$value is refused by $tool with one line, and nothing is written" \
      '[ "$status" -eq 1 ] && [ "$(cat "$work/log")" = "$tool: SOURCE_DATE_EPOCH='\''$value'\'' $range" ] &&
       [ -z "$(ls -A "$out")" ]' \
      'show_log'
  done
done
# A source release whose own time is out of range.
release_copy=$work/release-copy
mkdir "$release_copy"
copy_source "$release_copy"
echo 4000000000 > "$release_copy/SOURCE_DATE_EPOCH"
for tool in make_dist.py make_packages.py; do
  out=$work/out-$RANDOM
  mkdir "$out"
  status=0
  (cd "$release_copy" && env -u SOURCE_DATE_EPOCH timeout --foreground 60 "packaging/$tool" --out "$out") > "$work/log" 2>&1 ||
    status=$?
  expect "a release's own SOURCE_DATE_EPOCH out of range is refused by $tool with one line" \
    '[ "$status" -eq 1 ] && [ -z "$(ls -A "$out")" ] &&
     [ "$(cat "$work/log")" = "$tool: the release'\''s SOURCE_DATE_EPOCH file holds '\''4000000000'\'', which $range" ]' \
    'show_log'
done
# A checkout with no commit yet has no time of its own.
rm -f "$release_copy/SOURCE_DATE_EPOCH"
git -C "$release_copy" init -q
status=0
(cd "$release_copy" && env -u SOURCE_DATE_EPOCH timeout --foreground 60 packaging/make_dist.py --out "$work/out-none") > "$work/log" 2>&1 ||
  status=$?
expect "make dist in a checkout with no commit says so in one line" \
  '[ "$status" -eq 1 ] && [ ! -e "$work/out-none" ] &&
   [ "$(cat "$work/log")" = "make_dist.py: this git checkout has no commit yet: set SOURCE_DATE_EPOCH to the time of the source" ]' \
  'show_log'
rm -rf "${release_copy:?}"

# 8. setup.sh when apt-get fails (no mirror, or apt locked): one line of
# its own after apt-get's.
printf '#!/bin/sh\necho "E: Could not get lock /var/lib/dpkg/lock-frontend" >&2\nexit 100\n' > "$work/bin/apt-get"
chmod +x "$work/bin/apt-get"
printf 'quarzel-no-such-package   quarzel-no-such-command\n' > "$work/packages.txt"
status=0
PATH="$work/bin:$PATH" timeout --foreground 60 tests/setup.sh "$work/packages.txt" > "$work/log" 2>&1 || status=$?
if command -v dpkg-query > /dev/null; then
  check "setup.sh ends a failed apt-get with one line naming what is missing and how to install it" \
    test "$status" -eq 1 -a "$(tail -n 1 "$work/log")" = \
    "setup.sh: apt-get failed, so these are still missing: quarzel-no-such-package; install them by hand as root (apt-get install quarzel-no-such-package) once the package mirror answers and apt is free"
  [ "$status" -eq 1 ] || show_log
fi
check "nothing was left in the temporary folder" temporary_folder_is_empty

summary
