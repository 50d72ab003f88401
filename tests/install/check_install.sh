#!/usr/bin/env bash
# Install the program as a user would and check what lands, then make the
# .deb and the .tar.gz and check them the same way:
#   1. make install from a fresh program-only build into a DESTDIR, with
#      the test tools hidden in a private mount namespace (as root);
#   2. the installed program on the installed example image;
#   3. the installed manual page, clean under mandoc -Tlint;
#   4. make uninstall;
#   5. cpack -G DEB and -G TGZ: the same files in both, the .deb's fields,
#      and the program unpacked from the .deb on its example image.
set -euo pipefail
cd "$(dirname "$0")/../.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$work/build
root=$work/root
prefix=/usr

passed=0
failed=0
pass() { echo "ok: $1"; passed=$((passed + 1)); }
fail() { echo "FAILED: $1"; failed=$((failed + 1)); }

version=$(sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no VERSION in CMakeLists.txt"; exit 1; }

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

install_log=$work/install.log
if unshare -m true 2> /dev/null; then
  if unshare -m bash -c "set -e; hide_tools; make install PREFIX=$prefix DESTDIR=$root PROGRAM_DIR=$build" \
       > "$install_log" 2>&1; then
    pass "make install without the test tools"
  else
    cat "$install_log"
    fail "make install without the test tools"
  fi
else
  echo "note: no private mount namespace here (it needs root), so the test tools stay visible"
  if make install PREFIX=$prefix DESTDIR="$root" PROGRAM_DIR="$build" > "$install_log" 2>&1; then
    pass "make install"
  else
    cat "$install_log"
    fail "make install"
  fi
fi
looked_for=$(grep -E '^(GTest|benchmark|Python3|VALGRIND|GNU_TIME|WINESERVER)[A-Za-z_]*:' \
               "$build/CMakeCache.txt" 2> /dev/null || true)
if [ -z "$looked_for" ] && [ -f "$build/CMakeCache.txt" ]; then
  pass "the program-only build looks for no test tool"
else
  echo "$looked_for"
  fail "the program-only build looks for no test tool"
fi

expected_files="bin/quarzel
share/doc/quarzel/README.md
share/doc/quarzel/examples/coast.txt
share/doc/quarzel/examples/plus.txt
share/doc/quarzel/examples/sea64.txt
share/man/man1/quarzel.1"
installed=$( (cd "$root$prefix" 2> /dev/null && find . -type f | sed 's|^\./||' | sort) || true)
if [ "$installed" = "$expected_files" ]; then
  pass "installed files"
else
  printf 'installed:\n%s\nexpected:\n%s\n' "$installed" "$expected_files"
  fail "installed files"
fi

# 2. A session on the installed example, byte for byte.
session_output() {
  printf '%s\n1,1\n0\n5\n-1,-1\n' "$2" | "$1"
}
expected_session="Enter image file name :Dimensions: 3 x 3
  0010
  1101
  2010
Enter the point at which the fill should start (x,y):Pixel color is 0. Enter the new color: \
Pixel color is 0. Enter the new color: Dimensions: 3 x 3
  0010
  1151
  2010
Enter the point at which the fill should start (x,y):All done."
check_session() {
  local what=$1 program=$2 image=$3 output status=0
  output=$(session_output "$program" "$image" 2> "$work/stderr") || status=$?
  if [ "$status" -eq 0 ] && [ "$output" = "$expected_session" ] && [ ! -s "$work/stderr" ]; then
    pass "$what"
  else
    printf 'status %s, output:\n%s\nstderr:\n' "$status" "$output"
    cat "$work/stderr"
    fail "$what"
  fi
}
check_session "the installed program on the installed example" \
  "$root$prefix/bin/quarzel" "$root$prefix/share/doc/quarzel/examples/plus.txt"

# 3. The manual page.
man_page=$root$prefix/share/man/man1/quarzel.1
if lint=$(mandoc -Tlint -W style "$man_page" 2>&1) && [ -z "$lint" ]; then
  pass "mandoc -Tlint finds nothing in quarzel.1"
else
  echo "$lint"
  fail "mandoc -Tlint finds nothing in quarzel.1"
fi
if grep -q "^\.Os quarzel $version\$" "$man_page"; then
  pass "the manual page carries version $version"
else
  fail "the manual page carries version $version"
fi

# 4. make uninstall takes away every file make install put there.
if make uninstall DESTDIR="$root" PROGRAM_DIR="$build" > "$work/uninstall.log" 2>&1 &&
   [ -z "$(find "$root" -type f 2> /dev/null)" ]; then
  pass "make uninstall removes the installed files"
else
  cat "$work/uninstall.log"
  find "$root" -type f
  fail "make uninstall removes the installed files"
fi

# 5. The packages, from the same build (cpack writes its own install manifest there).
deb=$build/quarzel_${version}_$(dpkg --print-architecture).deb
tgz=$build/quarzel-$version-Linux.tar.gz
cpack_log=$work/cpack.log
if (cd "$build" && cpack -G DEB && cpack -G TGZ) > "$cpack_log" 2>&1 && [ -f "$deb" ] && [ -f "$tgz" ]; then
  pass "cpack makes $(basename "$deb") and $(basename "$tgz")"
else
  cat "$cpack_log"
  ls "$build"
  fail "cpack makes both packages"
fi
if [ -f "$deb" ] && [ -f "$tgz" ]; then
  deb_files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||' | sort)
  tgz_files=$(tar -tzf "$tgz" | grep -v '/$' | sed "s|^quarzel-$version-Linux/||" | sort)
  if [ "$deb_files" = "$expected_files" ] && [ "$tgz_files" = "$expected_files" ]; then
    pass "both packages hold the installed files"
  else
    printf 'deb:\n%s\ntar.gz:\n%s\n' "$deb_files" "$tgz_files"
    fail "both packages hold the installed files"
  fi
  field() { dpkg-deb -f "$deb" "$1"; }
  if [ "$(field Package)" = quarzel ] && [ "$(field Version)" = "$version" ] &&
     [ -n "$(field Maintainer)" ] && [ "$(field Section)" = graphics ] &&
     [ "$(field Description | wc -l)" -ge 3 ] && field Depends | grep -q 'libc6 (>='; then
    pass "the .deb's fields"
  else
    dpkg-deb -f "$deb"
    fail "the .deb's fields"
  fi
  unpacked=$work/unpacked
  dpkg-deb -x "$deb" "$unpacked"
  check_session "the program unpacked from the .deb on its example" \
    "$unpacked/usr/bin/quarzel" "$unpacked/usr/share/doc/quarzel/examples/plus.txt"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
