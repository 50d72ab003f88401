#!/usr/bin/env bash
# Install the program as a user would, uninstall it, and make and check
# the four packages:
#   1. make install from a fresh program-only build, below a PREFIX and a
#      DESTDIR that hold blanks, with the test tools hidden in a private
#      mount namespace (as root);
#   2. the installed program on the installed example image;
#   3. the installed manual page, clean under mandoc -Tlint;
#   4. make uninstall: it leaves a file planted at the same path below the
#      real prefix, refuses another DESTDIR, keeps a file changed since
#      the install, works without the build folder, and removes the
#      folders the install made;
#   5. make package: the .deb, .rpm and .tar.gz for x86-64, the .deb and
#      .tar.gz for ARM64 and the .zip for Windows hold the same files,
#      lint clean, and the program from each runs the example (the .exe
#      under wine, the ARM64 programs under qemu-aarch64); the .zip's text
#      is a Windows user's, with CR LF line ends, and its program opens a
#      UTF-8 name and an image with a byte-order mark;
#   6. make package again, from a copy in a folder of another name a
#      second later, under umask 077 with compiler flags, locale, time
#      zone and home of its own: the same bytes, and no path of either
#      folder in any packaged file.
# Every run of the program has a time limit and keeps a bounded amount of
# its output.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=build/program
root="$work/stage root"
prefix="/opt/quarzel check $$"
record=$work/install-record

# shellcheck source=tests/install/checks.sh
. tests/install/checks.sh

version=$(cat VERSION)
[ -n "$version" ] || { echo "VERSION holds no version"; exit 1; }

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
make_install=(make install "PREFIX=$prefix" "DESTDIR=$root" "INSTALL_RECORD=$record")
install_log=$work/install.log
if unshare -m true 2> /dev/null; then
  if unshare -m bash -c 'set -e; hide_tools; "$@"' hide_tools "${make_install[@]}" > "$install_log" 2>&1; then
    pass "make install without the test tools"
  else
    cat "$install_log"
    fail "make install without the test tools"
  fi
else
  echo "note: no private mount namespace here (it needs root), so the test tools stay visible"
  if "${make_install[@]}" > "$install_log" 2>&1; then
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
share/doc/quarzel/LICENSE
share/doc/quarzel/NEWS.md
share/doc/quarzel/README.md
share/doc/quarzel/examples/coast.txt
share/doc/quarzel/examples/plus.txt
share/doc/quarzel/examples/sea64.txt
share/man/man1/quarzel.1"
listed() { (cd "$1" 2> /dev/null && find . -type f | sed 's|^\./||' | LC_ALL=C sort) || true; }
installed=$(listed "$root$prefix")
if [ "$installed" = "$expected_files" ]; then
  pass "make install puts every file exactly below the DESTDIR and PREFIX with blanks"
else
  printf 'installed below %s:\n%s\nexpected:\n%s\n' "$root$prefix" "$installed" "$expected_files"
  find "$work" -type f
  fail "make install puts every file exactly below the DESTDIR and PREFIX with blanks"
fi

# 2. A session on an installed example, byte for byte.
# session_output IMAGE COMMAND...: the session's standard output, 64 KiB
# of it at the most, with its standard error in $work/stderr, at most
# 1 MiB (a longer write is killed by SIGXFSZ); the status is the
# command's, and 124 when it ran past its time.
session_output() {
  local image=$1
  shift
  printf '%s\n1,1\n0\n5\n-1,-1\n' "$image" | (ulimit -f 1024; timeout 30 "$@" 2> "$work/stderr") | head -c 65536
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
# check_session WHAT PROGRAM IMAGE [RUNNER...]: RUNNER, such as wine, runs
# PROGRAM. The session runs in the image's folder, since a name typed
# cannot hold the blanks that the folders' paths hold.
check_session() {
  local what=$1 program=$2 image=$3 output status=0
  shift 3
  output=$(cd "$(dirname "$image")" && session_output "$(basename "$image")" "$@" "$program" | tr -d '\r') ||
    status=$?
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
if lint=$(mandoc -Tlint "$man_page" 2>&1) && [ -z "$lint" ]; then
  pass "mandoc -Tlint finds nothing in quarzel.1"
else
  echo "$lint"
  fail "mandoc -Tlint finds nothing in quarzel.1"
fi
check "the manual page describes version $version" grep -q "^$version\.\$" "$man_page"
check "the manual page's example starts in the installed examples' folder" \
  grep -qxF "\$ cd '$prefix/share/doc/quarzel/examples'" "$man_page"

# 4. make uninstall.
planted=$prefix/bin/quarzel
mkdir -p "$(dirname "$planted")"
echo "not the installed program" > "$planted"
trap 'rm -rf "$work" "$prefix"' EXIT

status=0
make uninstall DESTDIR=/elsewhere INSTALL_RECORD="$record" > "$work/refused.log" 2>&1 || status=$?
if [ "$status" -ne 0 ] && grep -qF "the last install was made with DESTDIR='$root'" "$work/refused.log" &&
   [ "$(listed "$root$prefix")" = "$expected_files" ]; then
  pass "make uninstall refuses a DESTDIR other than the install's, and removes nothing"
else
  cat "$work/refused.log"
  fail "make uninstall refuses a DESTDIR other than the install's, and removes nothing"
fi

changed=$root$prefix/share/doc/quarzel/README.md
echo "my own notes" >> "$changed"
rm -rf "$build"  # as make clean would
status=0
make uninstall INSTALL_RECORD="$record" > "$work/uninstall.log" 2>&1 || status=$?
cat "$work/uninstall.log"
check "make uninstall without DESTDIR succeeds after the build folder is gone" [ "$status" -eq 0 ]
check "make uninstall of a staged install leaves the file planted below the real prefix" \
  [ "$(cat "$planted")" = "not the installed program" ]
if [ "$(listed "$root")" = "opt/quarzel check $$/share/doc/quarzel/README.md" ] &&
   grep -qF "left, changed since it was installed: $changed" "$work/uninstall.log" &&
   grep -qF "removed: $root$prefix/bin/quarzel" "$work/uninstall.log"; then
  pass "make uninstall removes the installed files, keeps the changed one and names it"
else
  listed "$root"
  fail "make uninstall removes the installed files, keeps the changed one and names it"
fi
left_folders=$(find "$root" -type d | LC_ALL=C sort)
expected_folders=$(printf '%s\n' "$root" "$root/opt" "$root$prefix" "$root$prefix/share" "$root$prefix/share/doc" \
                     "$root$prefix/share/doc/quarzel" | LC_ALL=C sort)
if [ "$left_folders" = "$expected_folders" ] &&
   grep -qF "removed folder: $root$prefix/share/man/man1" "$work/uninstall.log" &&
   grep -qF "left folder, not empty: $root$prefix/share/doc/quarzel" "$work/uninstall.log"; then
  pass "make uninstall removes the folders it made once empty, and names those it left"
else
  printf 'left:\n%s\n' "$left_folders"
  fail "make uninstall removes the folders it made once empty, and names those it left"
fi
rm -rf "$root"
status=0
make uninstall INSTALL_RECORD="$record" > "$work/again.log" 2>&1 || status=$?
if [ "$status" -ne 0 ] && grep -q "nothing to uninstall" "$work/again.log"; then
  pass "a second make uninstall says there is nothing to uninstall"
else
  cat "$work/again.log"
  fail "a second make uninstall says there is nothing to uninstall"
fi

# 5. The packages.
dist=$work/dist
package_log=$work/package.log
if timeout 600 packaging/make_packages.py --out "$dist" > "$package_log" 2>&1; then
  pass "make package"
else
  cat "$package_log"
  fail "make package"
fi
commit_time=$(git log -1 --format=%ct 2> /dev/null || true)
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && [ -n "$commit_time" ]; then
  check "the packages' time is the last commit's" grep -qx "SOURCE_DATE_EPOCH=$commit_time" "$package_log"
fi
architecture=$(dpkg --print-architecture)
machine=$(uname -m)
deb=$dist/quarzel_${version}_$architecture.deb
rpm=$dist/quarzel-$version-1.$machine.rpm
tgz=$dist/quarzel-$version-Linux-$machine.tar.gz
arm_deb=$dist/quarzel_${version}_arm64.deb
arm_tgz=$dist/quarzel-$version-Linux-aarch64.tar.gz
zip=$dist/quarzel-$version-windows-x86_64.zip
packages=("$deb" "$rpm" "$tgz" "$arm_deb" "$arm_tgz" "$zip")
for package in "${packages[@]}"; do
  check "make package makes $(basename "$package")" [ -f "$package" ]
done

unpacked=$work/unpacked
mkdir -p "$unpacked/deb" "$unpacked/rpm" "$unpacked/tgz" "$unpacked/arm_deb" "$unpacked/arm_tgz" "$unpacked/zip"
dpkg-deb -x "$deb" "$unpacked/deb"
(cd "$unpacked/rpm" && rpm2cpio "$rpm" | cpio -idm --quiet)
tar -xzf "$tgz" -C "$unpacked/tgz"
dpkg-deb -x "$arm_deb" "$unpacked/arm_deb"
tar -xzf "$arm_tgz" -C "$unpacked/arm_tgz"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$unpacked/zip"

# Every package holds these, each in its own conventional place for the
# licence and the news.
common="bin/quarzel
share/doc/quarzel/README.md
share/doc/quarzel/examples/coast.txt
share/doc/quarzel/examples/plus.txt
share/doc/quarzel/examples/sea64.txt
share/man/man1/quarzel.1.gz"
sorted() { LC_ALL=C sort; }
expect_files() {
  local what=$1 actual=$2 expected=$3
  if [ "$actual" = "$expected" ]; then
    pass "$what"
  else
    printf 'holds:\n%s\nexpected:\n%s\n' "$actual" "$expected"
    fail "$what"
  fi
}
expect_files "the .deb holds the files, with the licence as its copyright and the news as its changelog" \
  "$(listed "$unpacked/deb/usr")" \
  "$(printf '%s\nshare/doc/quarzel/copyright\nshare/doc/quarzel/changelog.gz\n' "$common" | sorted)"
expect_files "the .rpm holds the same files, with the licence where RPM keeps licences" \
  "$(listed "$unpacked/rpm/usr")" \
  "$(printf '%s\nshare/doc/quarzel/NEWS.md\nshare/licenses/quarzel/LICENSE\n' "$common" | sorted)"
expect_files "the .tar.gz holds the same files in a folder of its own" \
  "$(listed "$unpacked/tgz/quarzel-$version-Linux-$machine")" \
  "$(printf '%s\nshare/doc/quarzel/NEWS.md\nshare/doc/quarzel/LICENSE\n' "$common" | sorted)"
expect_files "the ARM64 .deb holds the same files as the x86-64 one" \
  "$(listed "$unpacked/arm_deb/usr")" "$(listed "$unpacked/deb/usr")"
expect_files "the ARM64 .tar.gz holds the same files as the x86-64 one" \
  "$(listed "$unpacked/arm_tgz/quarzel-$version-Linux-aarch64")" "$(listed "$unpacked/tgz/quarzel-$version-Linux-$machine")"
expect_files "the .zip holds the Windows program, its README, the manual as text and the documents, each a .txt" \
  "$(listed "$unpacked/zip/quarzel-$version-windows-x86_64")" \
  "$(printf '%s\n' quarzel.exe quarzel.txt README.txt NEWS.txt LICENSE.txt examples/coast.txt examples/plus.txt \
     examples/sea64.txt | sorted)"

licence_body=$(sed -n '/^Permission is hereby granted/,$p' LICENSE | tr -s ' \n' '  ')
check "the .deb's copyright carries the MIT licence" \
  [ "$(sed -n '/Permission is hereby granted/,$p' "$unpacked/deb/usr/share/doc/quarzel/copyright" |
       sed -e 's/^ //' -e '/^\.$/d' | tr -s ' \n' '  ')" = "$licence_body" ]
check "the .rpm's LICENSE is the project's" cmp -s LICENSE "$unpacked/rpm/usr/share/licenses/quarzel/LICENSE"
check "the .tar.gz's LICENSE is the project's" \
  cmp -s LICENSE "$unpacked/tgz/quarzel-$version-Linux-$machine/share/doc/quarzel/LICENSE"
zip_top=$unpacked/zip/quarzel-$version-windows-x86_64
check "the .zip's LICENSE.txt is the project's, with CR LF line ends" \
  cmp -s <(sed 's/$/\r/' LICENSE) "$zip_top/LICENSE.txt"
# Every file in the .zip but the program is text for a Windows user:
# CR LF line ends alone, and nothing to type at a Unix shell.
crlf_only() { python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.exit(not (b"\n" in d and d.count(b"\n") == d.count(b"\r\n")))' "$1"; }
not_crlf=
unix_talk=
while IFS= read -r -d '' text; do
  crlf_only "$text" || not_crlf="$not_crlf ${text#"$zip_top"/}"
  if grep -nE '(^|[^[:alnum:]])make [a-z]|\$ |/usr/|\./|ulimit|printf|/bin/|(^|[^[:alnum:]])sh |bash' "$text"; then
    unix_talk="$unix_talk ${text#"$zip_top"/}"
  fi
done < <(find "$zip_top" -type f ! -name '*.exe' -print0)
check "every text file in the .zip has CR LF line ends alone" [ -z "$not_crlf" ]
[ -z "$not_crlf" ] || echo "not CR LF:$not_crlf"
check "no text in the .zip tells a Windows user to run make, a shell or a Unix path" [ -z "$unix_talk" ]
check "the .zip's README.txt says how to start quarzel.exe from Command Prompt and PowerShell" \
  sh -c "grep -q 'Command Prompt' '$zip_top/README.txt' && grep -q 'PowerShell' '$zip_top/README.txt' &&
         grep -qF 'examples\\plus.txt' '$zip_top/README.txt'"
check "the .zip's manual gives its examples in Windows' form" grep -qF 'Enter image file name :examples\plus.txt' \
  "$zip_top/quarzel.txt"
check "the .deb's changelog is Debian's form of NEWS.md" \
  sh -c "zcat '$unpacked/deb/usr/share/doc/quarzel/changelog.gz' | head -n 1 | grep -qx 'quarzel ($version) unstable; urgency=medium'"
check "the .rpm carries version $version" [ "$(rpm -qp --queryformat '%{VERSION}' "$rpm")" = "$version" ]
check "the .deb carries version $version" [ "$(dpkg-deb -f "$deb" Version)" = "$version" ]

for package in "$deb" "$arm_deb"; do
  lintian_out=$(lintian -I --pedantic "$package" 2>&1 || true)
  if ! printf '%s\n' "$lintian_out" | grep -E '^[EW]: |hardening-|binary-has-unneeded-section'; then
    pass "lintian -I finds no error, warning, hardening or unneeded-section tag in $(basename "$package")"
  else
    fail "lintian -I finds no error, warning, hardening or unneeded-section tag in $(basename "$package")"
  fi
done
check "the ARM64 .deb is for arm64" [ "$(dpkg-deb -f "$arm_deb" Architecture)" = arm64 ]
check "the ARM64 program is an AArch64 program" \
  sh -c "file -b '$unpacked/arm_deb/usr/bin/quarzel' | grep -q 'ARM aarch64'"
check "the ARM64 program is hardened as the x86-64 one: PIE, full RELRO, bind now" \
  sh -c "aarch64-linux-gnu-readelf -hld '$unpacked/arm_deb/usr/bin/quarzel' > '$work/arm.elf' &&
         grep -q 'DYN (Position-Independent Executable file)' '$work/arm.elf' &&
         grep -q 'GNU_RELRO' '$work/arm.elf' && grep -q 'FLAGS.*BIND_NOW' '$work/arm.elf'"
check "the .tar.gz passes gzip's own test" gzip -t "$tgz"
check "the ARM64 .tar.gz passes gzip's own test" gzip -t "$arm_tgz"
check "the .zip passes its own CRC test" \
  python3 -c 'import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)' "$zip"
check "the .exe needs no DLL but the system's own" \
  sh -c "x86_64-w64-mingw32-objdump -p '$unpacked/zip/quarzel-$version-windows-x86_64/quarzel.exe' |
         grep 'DLL Name' | grep -viq -e kernel32 -e msvcrt && exit 1 || exit 0"
rpmlint_out=$(rpmlint "$rpm" 2> /dev/null || true)
if ! printf '%s\n' "$rpmlint_out" | grep ': E: ' | grep -v ': E: no-signature$'; then
  pass "rpmlint finds no error in the .rpm but the missing signature"
else
  fail "rpmlint finds no error in the .rpm but the missing signature"
fi

check_session "the program from the .deb on its example" \
  "$unpacked/deb/usr/bin/quarzel" "$unpacked/deb/usr/share/doc/quarzel/examples/plus.txt"
check_session "the program from the .rpm on its example" \
  "$unpacked/rpm/usr/bin/quarzel" "$unpacked/rpm/usr/share/doc/quarzel/examples/plus.txt"
check_session "the program from the .tar.gz on its example" \
  "$unpacked/tgz/quarzel-$version-Linux-$machine/bin/quarzel" \
  "$unpacked/tgz/quarzel-$version-Linux-$machine/share/doc/quarzel/examples/plus.txt"
export QEMU_LD_PREFIX=/usr/aarch64-linux-gnu
check_session "the program from the ARM64 .deb on its example, under qemu-aarch64" \
  "$unpacked/arm_deb/usr/bin/quarzel" "$unpacked/arm_deb/usr/share/doc/quarzel/examples/plus.txt" qemu-aarch64
check_session "the program from the ARM64 .tar.gz on its example, under qemu-aarch64" \
  "$unpacked/arm_tgz/quarzel-$version-Linux-aarch64/bin/quarzel" \
  "$unpacked/arm_tgz/quarzel-$version-Linux-aarch64/share/doc/quarzel/examples/plus.txt" qemu-aarch64
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
# A new prefix reports every step it takes; only a failure matters.
timeout 300 /usr/lib/wine/wine64 wineboot --init > "$work/wineboot.log" 2>&1 || cat "$work/wineboot.log"
check_session "the program from the .zip on its example, under wine" "$zip_top/quarzel.exe" \
  "$zip_top/examples/plus.txt" /usr/lib/wine/wine64
# The same example under a name in UTF-8 beyond ASCII, and saved with a
# byte-order mark, as a Windows editor may save it.
mkdir -p "$work/windows names"
cp "$zip_top/examples/plus.txt" "$work/windows names/図grüße.txt"
check_session "the program from the .zip opens a file named in UTF-8 beyond ASCII, under wine" \
  "$zip_top/quarzel.exe" "$work/windows names/図grüße.txt" /usr/lib/wine/wine64
{ printf '\357\273\277'; cat "$zip_top/examples/plus.txt"; } > "$work/windows names/bom.txt"
check_session "the program from the .zip loads an image saved with a byte-order mark, under wine" \
  "$zip_top/quarzel.exe" "$work/windows names/bom.txt" /usr/lib/wine/wine64
wineserver -k 2> /dev/null || true

# 6. The same packages from a copy of the same source in another folder,
# a second later, under another umask, locale, time zone and home, with
# compiler flags in the environment. Its time comes from
# SOURCE_DATE_EPOCH, as a user's would.
copy="$work/second copy"
mkdir -p "$copy"
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$copy"
sleep 1
epoch=$(sed -n 's/^SOURCE_DATE_EPOCH=//p' "$package_log")
mkdir -p "$work/another home"
if (cd "$copy" && umask 077 &&
    SOURCE_DATE_EPOCH=$epoch CFLAGS=-O0 CXXFLAGS="-O0 -fno-inline" CPPFLAGS=-DQUARZEL_FLAG LDFLAGS=-Wl,-O0 \
      LC_ALL=C.UTF-8 TZ=Pacific/Kiritimati HOME="$work/another home" \
      timeout 600 packaging/make_packages.py --out "$copy/dist") > "$work/package2.log" 2>&1; then
  pass "make package in a folder with a blank in its name, under umask 077 and another environment"
else
  cat "$work/package2.log"
  fail "make package in a folder with a blank in its name, under umask 077 and another environment"
fi
same=true
for package in "${packages[@]}"; do
  other=$copy/dist/$(basename "$package")
  if ! difference=$(cmp "$package" "$other" 2>&1); then
    echo "$difference"
    same=false
  fi
done
check "the packages made twice, under two umasks and environments, are the same bytes" $same
leaked=$(grep -rlaF -e "$repo" -e "$copy" -e "$work" "$unpacked" 2> /dev/null || true)
check "no packaged file holds the path of a build folder" [ -z "$leaked" ]
[ -z "$leaked" ] || echo "$leaked"

summary
