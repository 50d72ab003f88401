#!/usr/bin/env bash
# Install the program as a user would, and uninstall it:
#   1. make, then make install, from a fresh program-only build, below
#      a PREFIX and a DESTDIR that hold blanks, with the test tools hidden
#      in a private mount namespace (as root);
#   2. the installed program on the installed example image;
#   3. the installed manual page, clean under mandoc -Tlint;
#   4. make uninstall: it removes every file installed below that DESTDIR
#      and PREFIX and the project's own folder, leaves a file planted at
#      the same path below the real prefix and a file of the user's in the
#      project's folder, and a second one finds nothing left to remove.
# Every run of the program has a time limit and keeps a bounded amount of
# its output.
set -euo pipefail
cd "$(dirname "$0")/../.."

# shellcheck source=tests/install/checks.sh
. tests/install/checks.sh

build=build/program
root="$work/stage root"
# The real prefix lies below the temporary folder too, where a file is
# planted that an uninstall below DESTDIR must leave.
prefix="$work/opt/quarzel check \$HOME"

# 1. The program-only build must not even look for the test tools. They
# are covered by empty files and folders where that can be done.
hide_tools() {
  local empty_dir=$work/empty-dir empty_file=$work/empty-file path
  mkdir -p "$empty_dir"
  : > "$empty_file"
  for path in /usr/include/gtest /usr/include/gmock /usr/include/benchmark /usr/src/googletest \
              /usr/lib/x86_64-linux-gnu/cmake/GTest /usr/lib/x86_64-linux-gnu/cmake/benchmark \
              /usr/lib/cmake/GTest /usr/lib/cmake/benchmark "$HOME/.pyenv"; do
    if [ -d "$path" ]; then mount --bind "$empty_dir" "$path"; fi
  done
  for path in /usr/bin/valgrind /usr/bin/time /usr/bin/python3 /usr/bin/python3.* \
              /usr/bin/clang-tidy /usr/bin/clang-tidy-*; do
    if [ -f "$path" ] && [ ! -L "$path" ]; then mount --bind "$empty_file" "$path"; fi
  done
}
export -f hide_tools
export work

rm -rf "$build"  # a fresh build
# make install installs what make built.
make_install=(bash -c 'make && exec make install "$@"' make-then-install "PREFIX=$prefix" "DESTDIR=$root")
install_log=$work/install.log
status=0
if unshare -m true 2> /dev/null; then
  unshare -m bash -c 'set -e; hide_tools; "$@"' hide_tools "${make_install[@]}" > "$install_log" 2>&1 || status=$?
  verdict "make, then make install, without the test tools" "$status" cat "$install_log"
else
  echo "note: no private mount namespace here (it needs root), so the test tools stay visible"
  "${make_install[@]}" > "$install_log" 2>&1 || status=$?
  verdict "make, then make install" "$status" cat "$install_log"
fi
looked_for=$(grep -E '^(GTest|benchmark|Python3|VALGRIND|GNU_TIME|WINESERVER)[A-Za-z_]*:' \
               "$build/CMakeCache.txt" 2> /dev/null || true)
status=0
[ -z "$looked_for" ] && [ -f "$build/CMakeCache.txt" ] || status=1
verdict "the program-only build looks for no test tool" "$status" echo "$looked_for"

# The examples are every file of examples/.
expected_files="bin/quarzel
share/doc/quarzel/LICENSE
share/doc/quarzel/NEWS.md
share/doc/quarzel/README.md
$(listed examples | sed 's|^|share/doc/quarzel/examples/|')
share/man/man1/quarzel.1"
expect_files "make install puts every file exactly below the DESTDIR and PREFIX with blanks and a \$" \
  "$(listed "$root$prefix")" "$expected_files"

# 2. A session on an installed example, byte for byte.
check_session "the installed program on the installed example" \
  "$root$prefix/bin/quarzel" "$root$prefix/share/doc/quarzel/examples/plus.txt"

# 3. The manual page.
man_page=$root$prefix/share/man/man1/quarzel.1
status=0
lint=$(mandoc -Tlint "$man_page" 2>&1) && [ -z "$lint" ] || status=1
verdict "mandoc -Tlint finds nothing in quarzel.1" "$status" echo "$lint"
check "the manual page describes version $version" grep -q "^$version\.\$" "$man_page"
check "the manual page's example starts in the installed examples' folder" \
  grep -qxF "\$ cd '$prefix/share/doc/quarzel/examples'" "$man_page"

# 4. make uninstall.
planted=$prefix/bin/quarzel
mkdir -p "$(dirname "$planted")"
echo "not the installed program" > "$planted"
notes=$root$prefix/share/doc/quarzel/my-notes.txt
echo "my own notes" > "$notes"
status=0
make uninstall "PREFIX=$prefix" "DESTDIR=$root" > "$work/uninstall.log" 2>&1 || status=$?
verdict "make uninstall succeeds" "$status" cat "$work/uninstall.log"
check "make uninstall of a staged install leaves the file planted below the real prefix" \
  [ "$(cat "$planted")" = "not the installed program" ]
expect_files "make uninstall removes every installed file and leaves the user's own" \
  "$(listed "$root")" "${notes#"$root/"}"
check "and the project's folder that holds it" [ -d "$root$prefix/share/doc/quarzel" ]
rm "$notes"
status=0
make uninstall "PREFIX=$prefix" "DESTDIR=$root" > "$work/again.log" 2>&1 || status=$?
left=$(find "$root" -path "*/share/doc/quarzel*")
[ "$status" -eq 0 ] && [ -z "$left" ] && [ -z "$(listed "$root")" ] && ! grep -q "^removed '" "$work/again.log" ||
  status=1
verdict "a second make uninstall removes no file, then the project's emptied folder" "$status" \
  cat "$work/again.log"

summary
