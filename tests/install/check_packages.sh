#!/usr/bin/env bash
# make package, and the packages checked as a user and a distribution
# would: the .deb, .rpm and .tar.gz for x86-64, the .deb and .tar.gz for
# ARM64 and the .zip for Windows hold the same files, each its version
# and licence in its own convention's place; they are lint clean; the
# ARM64 program is an AArch64 one, hardened as the x86-64 one; the .zip's
# text is a Windows user's, with CR LF line ends; and the program from
# each runs the example (the .exe under wine, where it also opens a UTF-8
# name and an image with a byte-order mark, the ARM64 programs under
# qemu-aarch64, the WebAssembly module under Node's WASI); and each .deb
# and the .rpm installs into a throw-away root by dpkg --root or rpm
# --root, runs its example there, and is removed leaving nothing of the
# project. The page, which make package makes too, goes through its
# browser suites in check_page.sh, a test for each suite.
# Every run of the program has a time limit and keeps a bounded amount of
# its output.
set -euo pipefail
cd "$(dirname "$0")/../.."


# shellcheck source=tests/install/checks.sh
. tests/install/checks.sh

status=0
take_release || status=$?
dist=$release/dist package_log=$release/package.log
verdict "make package: the source release and every package built from it" "$status" cat "$package_log"
check "SHA256SUMS lists the source tarball and every package, and they match it" \
  sh -c "cd '$dist' && [ \"\$(wc -l < SHA256SUMS)\" -eq $((${#release_packages[@]} + 1)) ] &&
         grep -q ' quarzel-$version.tar.gz\$' SHA256SUMS && sha256sum --quiet -c SHA256SUMS"
check "the source tarball holds the release in quarzel-$version/, with the time of its source" \
  sh -c "tar -xzOf '$dist/quarzel-$version.tar.gz' quarzel-$version/SOURCE_DATE_EPOCH | grep -qx '$source_epoch' &&
         ! tar -tzf '$dist/quarzel-$version.tar.gz' | grep -v '^quarzel-$version/'"
check "the packages' time is the source's: the user's, the release's, or the last commit's" \
  grep -qx "SOURCE_DATE_EPOCH=$source_epoch" "$package_log"
deb=$dist/$deb_name rpm=$dist/$rpm_name srpm=$dist/$srpm_name dsc=$dist/$dsc_name tgz=$dist/$tgz_name
arm_deb=$dist/$arm_deb_name arm_tgz=$dist/$arm_tgz_name zip=$dist/$zip_name wasm=$dist/$wasm_name
for package in "${release_packages[@]}"; do
  check "make package makes $package" [ -f "$dist/$package" ]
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
# licence and the news: the program and every file of examples/.
common="bin/quarzel
$(listed examples | sed 's|^|share/doc/quarzel/examples/|')"
expect_files "the .deb holds the files as debhelper lays them out: the licence as its copyright, the news as its upstream changelog, the README and the manual page compressed, its lintian overrides" \
  "$(listed "$unpacked/deb/usr")" \
  "$(printf '%s\n' "$common" share/doc/quarzel/README.md.gz share/doc/quarzel/copyright share/doc/quarzel/changelog.gz \
       share/doc/quarzel/changelog.Debian.gz share/man/man1/quarzel.1.gz share/lintian/overrides/quarzel | sorted)"
expect_files "the .rpm holds the same files, with the licence where RPM keeps licences" \
  "$(listed "$unpacked/rpm/usr")" \
  "$(printf '%s\n' "$common" share/doc/quarzel/README.md share/doc/quarzel/NEWS.md share/licenses/quarzel/LICENSE \
       share/man/man1/quarzel.1.bz2 | sorted)"
expect_files "the .tar.gz holds the same files in a folder of its own" \
  "$(listed "$unpacked/tgz/quarzel-$version-Linux-$machine")" \
  "$(printf '%s\n' "$common" share/doc/quarzel/README.md share/doc/quarzel/NEWS.md share/doc/quarzel/LICENSE \
       share/man/man1/quarzel.1.gz | sorted)"
expect_files "the ARM64 .deb holds the same files as the x86-64 one" \
  "$(listed "$unpacked/arm_deb/usr")" "$(listed "$unpacked/deb/usr")"
expect_files "the ARM64 .tar.gz holds the same files as the x86-64 one" \
  "$(listed "$unpacked/arm_tgz/quarzel-$version-Linux-aarch64")" "$(listed "$unpacked/tgz/quarzel-$version-Linux-$machine")"
expect_files "the .zip holds the Windows program, its README, the manual as text and the documents, each a .txt" \
  "$(listed "$unpacked/zip/quarzel-$version-windows-x86_64")" \
  "$({ printf '%s\n' quarzel.exe quarzel.txt README.txt NEWS.txt LICENSE.txt; listed examples | sed 's|^|examples/|'; } |
     sorted)"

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
check "the .deb's Debian changelog is made from NEWS.md" \
  sh -c "zcat '$unpacked/deb/usr/share/doc/quarzel/changelog.Debian.gz' | head -n 1 |
         grep -qx 'quarzel ($version-1) unstable; urgency=medium'"
check "the .deb's upstream changelog is NEWS.md" \
  sh -c "zcat '$unpacked/deb/usr/share/doc/quarzel/changelog.gz' | cmp -s - NEWS.md"
check "the .rpm carries version $version" [ "$(rpm -qp --queryformat '%{VERSION}' "$rpm")" = "$version" ]
check "the .rpm's header names its source RPM, which is there" \
  [ "$(rpm -qp --queryformat '%{SOURCERPM}' "$rpm")" = "$(basename "$srpm")" ]
check "the source RPM holds the source release and the recipe" \
  sh -c "rpm -qpl '$srpm' | sort | tr '\n' ' ' | grep -qx 'quarzel-$version.tar.gz quarzel.spec '"
check "the .deb carries version $version-1" [ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ]
check "the Debian source package's original tarball is the source release" \
  cmp -s "$dist/$orig_name" "$dist/quarzel-$version.tar.gz"

# lintian_says_nothing PACKAGE: lintian -I --pedantic names no tag at all,
# not even a pedantic or an informative one, but those the overrides of
# packaging/debian name with their reasons; it shows any other.
lintian_says_nothing() {
  local said
  said=$(lintian -I --pedantic "$1" 2>&1 | grep -v 'root privileges' || true)
  [ -z "$said" ] || { echo "$said"; return 1; }
}
for package in "$dsc" "$deb" "$arm_deb"; do
  check "lintian -I --pedantic says nothing of $(basename "$package") but what its overrides name" \
    lintian_says_nothing "$package"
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
# rpm_lint_clean PACKAGE...: rpmlint finds nothing but what
# packaging/quarzel.rpmlintrc waives; it shows anything else.
rpm_lint_clean() {
  ! { rpmlint -r packaging/quarzel.rpmlintrc "$@" 2> /dev/null || true; } | grep ': [EW]: '
}
check "rpmlint finds nothing in the .rpm and the source RPM but what quarzel.rpmlintrc waives" \
  rpm_lint_clean "$rpm" "$srpm"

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
check_session "the WebAssembly module on the example, under Node's WASI" \
  "$wasm" "$unpacked/tgz/quarzel-$version-Linux-$machine/share/doc/quarzel/examples/plus.txt" "$PWD/wasi/quarzel-node.mjs"
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
# A new prefix reports every step it takes; only a failure matters.
timeout --foreground 300 /usr/lib/wine/wine64 wineboot --init > "$work/wineboot.log" 2>&1 || cat "$work/wineboot.log"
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

# Each package installed by its own package manager into a throw-away
# root, its program run there on its example, then removed: nothing of
# the project is left but the folders that other packages share.
# left_in ROOT: what is left below ROOT but the package managers' own
# databases and the folders that were there for the package.
left_in() {
  (cd "$1" && find . -mindepth 1 ! -type d -o -type d -path '*quarzel*') |
    grep -v -e '^\./var/lib/dpkg/' -e '^\./root/\.rpmdb/' -e '^\./var/lib/rpm/' || true
}
deb_root() {
  rm -rf "${work:?}/root"
  mkdir -p "$work/root/var/lib/dpkg/info" "$work/root/var/lib/dpkg/updates"
  : > "$work/root/var/lib/dpkg/status"
}
for package in "$deb" "$arm_deb"; do
  deb_root
  runner=() package_name=quarzel
  if [ "$package" = "$arm_deb" ]; then
    dpkg --root="$work/root" --add-architecture arm64
    runner=(qemu-aarch64) package_name=quarzel:arm64
  fi
  # The C library the program needs is the system's, outside the root.
  status=0
  timeout --foreground 120 dpkg --root="$work/root" --force-depends --force-script-chrootless -i "$package" \
    > "$work/dpkg.log" 2>&1 || status=$?
  verdict "dpkg --root installs $(basename "$package") into a throw-away root" "$status" cat "$work/dpkg.log"
  check_session "the program that dpkg installed from $(basename "$package") on its example" \
    "$work/root/usr/bin/quarzel" "$work/root/usr/share/doc/quarzel/examples/plus.txt" "${runner[@]}"
  status=0
  timeout --foreground 120 dpkg --root="$work/root" --force-script-chrootless --purge "$package_name" \
    > "$work/dpkg.log" 2>&1 || status=$?
  # shellcheck disable=SC2016  # the condition runs in expect
  expect "dpkg --purge removes $(basename "$package") from the root, leaving nothing of it" \
    '[ "$status" -eq 0 ] && [ -z "$(left_in "$work/root")" ]' 'cat "$work/dpkg.log"; left_in "$work/root"'
done
rm -rf "${work:?}/root"
mkdir "$work/root"
status=0
{ rpm --root "$work/root" --initdb && rpm --root "$work/root" -i --nodeps "$rpm"; } > "$work/rpm.log" 2>&1 || status=$?
verdict "rpm --root installs $(basename "$rpm") into a throw-away root" "$status" cat "$work/rpm.log"
check_session "the program that rpm installed from $(basename "$rpm") on its example" \
  "$work/root/usr/bin/quarzel" "$work/root/usr/share/doc/quarzel/examples/plus.txt"
status=0
rpm --root "$work/root" -e quarzel > "$work/rpm.log" 2>&1 || status=$?
# shellcheck disable=SC2016  # the condition runs in expect
expect "rpm -e removes $(basename "$rpm") from the root, leaving nothing of it" \
  '[ "$status" -eq 0 ] && [ -z "$(left_in "$work/root")" ]' 'cat "$work/rpm.log"; left_in "$work/root"'

summary
