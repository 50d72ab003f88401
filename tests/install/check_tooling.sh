#!/usr/bin/env bash
# make install, make uninstall and setup.sh tried as a careless or
# hostile user would: none of them may touch a file it did not make.
#   0. make install with nothing built, and that no make install writes
#      into the build tree;
#   1. PREFIX and DESTDIR with backquotes, $( ), quotes, a leading '-' and
#      a line end, taken literally, and given to uninstall again as
#      install took them;
#   2. PREFIX and DESTDIR as users spell them ('//', '/./', '..', a slash
#      at the end, a backslash, a byte that is not UTF-8, a link on the
#      way), an example renamed since the install, and two installs at
#      once: uninstall leaves no file; a PREFIX that is not absolute
#      (a relative one, or ~/.local as dash passes it) is refused in one
#      line by install and uninstall alike, leaving no folder;
#   3. make install under umask 077;
#   4. the manual page after a second install elsewhere, after a plain
#      cmake --install --prefix, and its example run as printed, from a
#      prefix with blanks;
#   5. a user's make, root's make install and make uninstall, then the
#      user's make and make clean (as root, with the user nobody);
#   6. setup.sh when apt-get fails.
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
mkdir "$work/bin"  # TMPDIR holds the tools' own temporary files, which must all go

# listed_with_sums FOLDER: every file and link below FOLDER, with its
# content's sum.
listed_with_sums() { (cd "$1" && find . \( -type f -o -type l \) -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum) || true; }
# install_to DESTDIR PREFIX / uninstall_from DESTDIR PREFIX: make install
# or make uninstall, the output in $work/log.
install_to() {
  timeout --foreground 300 make -s --no-print-directory install "DESTDIR=$1" "PREFIX=$2" > "$work/log" 2>&1
}
uninstall_from() {
  timeout --foreground 120 make -s --no-print-directory uninstall "DESTDIR=$1" "PREFIX=$2" > "$work/log" 2>&1
}
show_log() { cat "$work/log"; }
temporary_folder_is_empty() { [ -z "$(ls -A "$TMPDIR")" ]; }
# files_below FOLDER: the files and links below FOLDER, which an
# uninstall leaves none of (the folders that other programs share may
# stay, as GNU's uninstall leaves them).
files_below() { find "$1" \( -type f -o -type l \) -print 2> /dev/null || true; }

# 0. make install installs what make built, and never builds.
rm -rf "${repo:?}/$build"
status=0
install_to "$work/unbuilt" /opt/q || status=$?
expect "make install with nothing built says to run make first in one line, and installs nothing" \
  '[ "$status" -ne 0 ] && [ "$(head -n 1 "$work/log")" = "make install: nothing is built in $build; run make first" ] &&
   [ ! -e "$work/unbuilt" ] && [ ! -e "$build" ]' \
  'show_log'
timeout --foreground 600 make -s --no-print-directory > "$work/log" 2>&1 || { show_log; exit 1; }
# What no make install or uninstall may change.
built=$(listed_with_sums "$build")
root=$work/root

# 1. Values that a shell or make would run or split, taken literally.
odd_prefix="/opt/a \`touch $work/ran-backquotes\` \$(touch $work/ran-dollar) \$(shell touch $work/ran-make) \"q\" it's"
nothing_ran() { [ ! -e "$work/ran-backquotes" ] && [ ! -e "$work/ran-dollar" ] && [ ! -e "$work/ran-make" ]; }
status=0
install_to "$root" "$odd_prefix" || status=$?
expect "make install takes a PREFIX with backquotes, \$( ), \$(shell ) and quotes literally and runs nothing in it" \
  '[ "$status" -eq 0 ] && [ -x "$root$odd_prefix/bin/quarzel" ] && nothing_ran' \
  'show_log'
status=0
uninstall_from "$root" "$odd_prefix" || status=$?
expect "make uninstall removes that install, running nothing either" \
  '[ "$status" -eq 0 ] && [ -z "$(files_below "$root")" ] && nothing_ran' 'show_log; files_below "$root"'
rm -rf "$root"

# A relative DESTDIR with a leading '-' and a $, from make's folder: in a
# copy of the tree below the temporary folder, built there; section 2
# uses it again.
copy=$work/copy
mkdir "$copy"
copy_source "$copy"
(cd "$copy" && timeout --foreground 600 make -s --no-print-directory) > "$work/log" 2>&1 || { show_log; exit 1; }
status=0
(cd "$copy" && install_to "-stage \$HOME" /-opt) || status=$?
expect "a DESTDIR with a leading '-' and a \$ is a folder below make's own" \
  '[ "$status" -eq 0 ] && [ -x "$copy/-stage \$HOME/-opt/bin/quarzel" ]' 'show_log'
status=0
(cd "$copy" && uninstall_from "-stage \$HOME" /-opt) || status=$?
expect "and uninstall removes it" '[ "$status" -eq 0 ] && [ -z "$(files_below "$copy/-stage \$HOME")" ]' 'show_log'
rm -rf "${copy:?}/-stage \$HOME"

# A line end in PREFIX or DESTDIR is one more character of the path, and
# no shell's syntax error.
for variable in PREFIX DESTDIR; do
  case $variable in
    PREFIX) destdir=$root prefix="/opt/a
b" ;;
    DESTDIR) destdir="$root/a
b" prefix=/opt/q ;;
  esac
  status=0
  install_to "$destdir" "$prefix" || status=$?
  expect "make install takes a $variable with a line end literally" \
    '[ "$status" -eq 0 ] && [ -x "$destdir$prefix/bin/quarzel" ] && ! grep -q "Syntax error" "$work/log"' 'show_log'
  status=0
  uninstall_from "$destdir" "$prefix" || status=$?
  expect "and make uninstall removes that install" '[ "$status" -eq 0 ] && [ -z "$(files_below "$root")" ]' \
    'show_log; files_below "$root"'
  rm -rf "$root"
done

# 2. Spellings of the same folders, odd bytes, a link on the way, and a
# '..' (read by the name, as cd reads it, by install and uninstall
# alike): each DESTDIR|PREFIX, installed and then uninstalled under a
# UTF-8 locale, leaves no file, below DESTDIR or beside it, and no folder
# that a '..' climbs out of.
# The link stands for a merged /usr (bin a link to usr/bin), or a
# Stow-managed folder, that was there before the install.
not_utf8=$(printf '\376')
for case in "$root|/opt//q" "$root|/opt/./q" "$root|/opt/q/" "$root/back\\slash|/opt/q" \
            "$root/not $not_utf8 UTF-8|/opt/q" "$root|/opt/not $not_utf8 UTF-8" "$root/merged|/" "$root|/opt/up/../q" \
            "$root/up/..|/opt/q" "$root/merged/up/../..|/q/.."; do
  destdir=${case%|*} prefix=${case#*|}
  mkdir -p "$root/merged/usr/bin"
  ln -s usr/bin "$root/merged/bin"
  status=0
  LC_ALL=C.UTF-8 install_to "$destdir" "$prefix" && LC_ALL=C.UTF-8 uninstall_from "$destdir" "$prefix" || status=$?
  expect "install and uninstall with DESTDIR $(printf %q "$destdir") and PREFIX $(printf %q "$prefix") leave no file" \
    '[ "$status" -eq 0 ] && [ "$(files_below "$root")" = "$root/merged/bin" ] &&
     [ -z "$(find "$root" -path "*/share/doc/quarzel*" -o -name up)" ] && [ -z "$(find "$work" -maxdepth 1 -name "root?*")" ]' \
    'show_log; files_below "$root"'
  rm -rf "$root"
done

# A PREFIX that is not absolute, refused by both in one line before
# anything is made: '~/.local' as dash passes it, and a relative one.
# shellcheck disable=SC2088  # the tilde unexpanded, as dash passes it
for prefix in '~/.local' rel/q; do
  for command in install uninstall; do
    status=0
    timeout --foreground 120 make -s --no-print-directory "$command" "DESTDIR=$root" "PREFIX=$prefix" > "$work/log" 2>&1 ||
      status=$?
    expect "make $command refuses PREFIX $prefix, which is not absolute, in one line, and makes no folder" \
      '[ "$status" -ne 0 ] && [ "$(head -n 1 "$work/log")" = "make $command: PREFIX ($prefix) is no absolute path; give one, as PREFIX=$HOME/.local" ] &&
       [ "$(grep -vc "^make: \*\*\*" "$work/log")" -eq 1 ] && [ ! -e "$root" ] && [ ! -e "~" ] && [ ! -e rel ]' 'show_log'
  done
done

# An example renamed in the source after the install, and one added:
# uninstall goes by what the build installs, not by what examples/ holds
# by then. In the copy of the tree, whose build the next make configures
# again, and which then installs what examples/ holds, read from there.
(cd "$copy" && install_to "$root" /opt/q) || { show_log; exit 1; }
mv "$copy/examples/coast.txt" "$copy/examples/shore.txt"
cp "$copy/examples/plus.txt" "$copy/examples/Added_example-2.txt"
status=0
(cd "$copy" && uninstall_from "$root" /opt/q) || status=$?
expect "uninstall after an example was renamed and one added in the source removes the installed ones and the rest" \
  '[ "$status" -eq 0 ] && [ -z "$(files_below "$root")" ] && [ -z "$(find "$root" -path "*/share/doc/quarzel*")" ]' \
  'show_log; files_below "$root"'
status=0
(cd "$copy" && timeout --foreground 600 make -s --no-print-directory > /dev/null && install_to "$root" /opt/q) || status=$?
expect "and the next make and make install install the examples that examples/ then holds, the renamed and the added" \
  '[ "$status" -eq 0 ] && [ "$(listed "$root/opt/q/share/doc/quarzel/examples")" = "$(listed "$copy/examples")" ] &&
   listed "$copy/examples" | grep -qx shore.txt && listed "$copy/examples" | grep -qx Added_example-2.txt &&
   ! listed "$copy/examples" | grep -qx coast.txt' \
  'show_log; listed "$root/opt/q/share/doc/quarzel/examples"'
rm -rf "$root"
# An example whose name would need quoting somewhere (in a CMake list,
# a path, a shell) is refused as the build configures, in one line.
for odd_name in 'semi;colon.txt' 'back\slash.txt' 'a blank.txt' 'line
end.txt'; do
  cp "$copy/examples/plus.txt" "$copy/examples/$odd_name"
  status=0
  (cd "$copy" && timeout --foreground 600 make -s --no-print-directory) > "$work/log" 2>&1 || status=$?
  # CMake's message, its one line indented by three blanks.
  refusal="   An example's name may hold only A-Z, a-z, 0-9, '.', '_' and '-', and examples/ holds ${odd_name//$'\n'/\\n}: rename it"
  expect "make refuses an example named $(printf %q "$odd_name") in one line that names it" \
    '[ "$status" -ne 0 ] && grep -qxF -- "$refusal" "$work/log"' \
    'show_log'
  rm "$copy/examples/$odd_name"
done
rm -rf "${copy:?}"

# A TMPDIR with a backslash, where uninstall's throw-away install would
# land outside it, as CMake reads the backslash as a slash.
install_to "$root" /opt/q || { show_log; exit 1; }
mkdir "$TMPDIR/back\\slash"
refusal="make uninstall: TMPDIR holds a backslash, which CMake reads as a slash; give one without"
status=0
TMPDIR="$TMPDIR/back\\slash" uninstall_from "$root" /opt/q || status=$?
expect "uninstall refuses a TMPDIR with a backslash in one line, and writes nothing outside it" \
  '[ "$status" -ne 0 ] && [ "$(head -n 1 "$work/log")" = "$refusal" ] &&
   [ "$(ls -A "$TMPDIR")" = "back\\slash" ] && [ -z "$(ls -A "$TMPDIR/back\\slash")" ] && [ -x "$root/opt/q/bin/quarzel" ]' \
  'show_log; ls -AR "$TMPDIR"'
rmdir "$TMPDIR/back\\slash"
uninstall_from "$root" /opt/q || { show_log; exit 1; }
rm -rf "$root"

# Two installs at once into one DESTDIR, then one uninstall.
status_one=0 status_two=0
install_one() { timeout --foreground 300 make -s --no-print-directory install "DESTDIR=$root" PREFIX=/opt/q > "$work/$1.log" 2>&1; }
install_one one &
one=$!
install_one two &
two=$!
wait "$one" || status_one=$?
wait "$two" || status_two=$?
expect "two installs at once into one DESTDIR both succeed and install every file" \
  '[ "$status_one" -eq 0 ] && [ "$status_two" -eq 0 ] && [ -x "$root/opt/q/bin/quarzel" ] &&
   [ "$(listed "$root/opt/q" | wc -l)" -eq $((5 + $(listed examples | wc -l))) ]' \
  'cat "$work/one.log" "$work/two.log"; listed "$root/opt/q"'
status=0
uninstall_from "$root" /opt/q || status=$?
expect "and one uninstall leaves no file of them" '[ "$status" -eq 0 ] && [ -z "$(files_below "$root")" ]' 'show_log'
rm -rf "$root"
expect "no make install or uninstall wrote into the build tree" '[ "$(listed_with_sums "$build")" = "$built" ]' \
  'diff <(printf "%s\n" "$built") <(listed_with_sums "$build") || true'

# 3. Modes under umask 077.
status=0
(umask 077 && install_to "$root" /opt/q) || status=$?
modes=$(find "$root" -printf '%m %y %P\n' | LC_ALL=C sort -k3)
odd_modes=$(printf '%s\n' "$modes" | grep -v -e '^755 d ' -e '^644 f ' -e '^755 f opt/q/bin/quarzel$' || true)
expect "make install under umask 077 makes folders 0755, files 0644 and the program 0755" \
  '[ "$status" -eq 0 ] && [ -z "$odd_modes" ]' \
  'printf '\''%s\n'\'' "$modes"'
uninstall_from "$root" /opt/q || { show_log; exit 1; }
rm -rf "$root"

# 4. The manual page names the examples where each install put them.
page_line() { grep -x '\$ cd .*' "$1/share/man/man1/quarzel.1"; }
install_to "$root" /opt/first || { show_log; exit 1; }
install_to "$root" /opt/second || { show_log; exit 1; }
check "after installs to two prefixes, the second's manual page names its own examples" \
  [ "$(page_line "$root/opt/second")" = "\$ cd /opt/second/share/doc/quarzel/examples" ]
check "and the first's still names the first's" \
  [ "$(page_line "$root/opt/first")" = "\$ cd /opt/first/share/doc/quarzel/examples" ]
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
install_to "" "$prefix" || { show_log; exit 1; }
shown=$(mandoc -Tascii "$prefix/share/man/man1/quarzel.1" | col -b)
cd_line=$(printf '%s\n' "$shown" | sed -n 's/^[[:space:]]*\$ \(cd .*\)$/\1/p')
answers_line=$(printf '%s\n' "$shown" | sed -n 's/^[[:space:]]*\$ \(printf .*\) | quarzel$/\1/p')
output=$(PATH="$prefix/bin:$PATH" timeout --foreground 30 sh -c "$cd_line && $answers_line | quarzel" 2>&1 | head -c 65536)
check "the manual page's example, run as printed from a prefix with blanks and a quote, ends the session" \
  [ "${output##*
}" = "Enter the point at which the fill should start (x,y):All done." ]
uninstall_from "" "$prefix" || { show_log; exit 1; }

# 5. As with sudo: a user's make, root's make install, then the user's
# make and make clean. CMake's install writes its list of what it
# installed into the build tree, which would be root's file there.
if [ "$(id -u)" -eq 0 ] && id nobody > /dev/null 2>&1; then
  chmod 711 "$work"
  tree=$work/user/tree
  mkdir -p "$tree"
  copy_source "$tree"
  chown -R nobody "$work/user"
  as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups env HOME="$work/user")
  (cd "$tree" && "${as_user[@]}" timeout --foreground 600 make -s --no-print-directory) > "$work/log" 2>&1 ||
    { show_log; exit 1; }
  status=0
  (cd "$tree" && install_to "$root" /opt/q) || status=$?
  expect "root's make install after the user's make installs, and leaves no file of root's in the user's tree" \
    '[ "$status" -eq 0 ] && [ -x "$root/opt/q/bin/quarzel" ] && [ -z "$(find "$tree" ! -user nobody)" ]' \
    'show_log; find "$tree" ! -user nobody'
  status=0
  (cd "$tree" && uninstall_from "$root" /opt/q) || status=$?
  expect "and root's make uninstall removes it, leaving no file of root's in the user's tree either" \
    '[ "$status" -eq 0 ] && [ -z "$(files_below "$root")" ] && [ -z "$(find "$tree" ! -user nobody)" ]' \
    'show_log; find "$tree" ! -user nobody'
  status=0
  (cd "$tree" && "${as_user[@]}" timeout --foreground 600 make -s --no-print-directory) > "$work/log" 2>&1 || status=$?
  expect "and the user's make then works" '[ "$status" -eq 0 ]' 'show_log'
  status=0
  (cd "$tree" && "${as_user[@]}" timeout --foreground 120 make -s --no-print-directory clean) > "$work/log" 2>&1 ||
    status=$?
  expect "and so does the user's make clean" '[ "$status" -eq 0 ] && [ ! -e "$tree/build" ]' 'show_log'
  rm -rf "${work:?}/user" "$root"
else
  echo "skipped: root's make install in another user's tree, which needs root and the user nobody"
fi

# 6. setup.sh when apt-get fails (no mirror, or apt locked): one line of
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
