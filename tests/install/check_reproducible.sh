#!/usr/bin/env bash
# The release is the same bytes when made twice: make package here, and
# again in a clone whose path holds a blank, a backslash and a '$', under
# umask 077, with compiler flags, locale, time zone, home and TMPDIR of
# its own, gives the same SHA256SUMS; no packaged file holds the path of
# either tree or work folder; make dist from two clones, under two
# umasks and time zones, and under a user's git settings for line ends
# and modes, gives make package's tarball; and a committed
# file name that is not UTF-8 is released as it is.
# Every command has a time limit.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)

# shellcheck source=tests/install/checks.sh
. tests/install/checks.sh
# npm's cache and its logs stay below this test's TMPDIR.
export npm_config_cache=$work/npm-cache

status=0
take_release || status=$?
verdict "make package" "$status" cat "$release/package.log"
first=$release/dist

clone="$work/second\\clone \$x"
git clone -q "$repo" "$clone"
git -C "$clone" checkout -q "$(git rev-parse HEAD)"
mkdir "$work/another home" "$work/another-and-longer-tmp"
status=0
(umask 077 && cd "$clone" &&
  CFLAGS=-O0 CXXFLAGS="-O0 -fno-inline" CPPFLAGS=-DQUARZEL_FLAG LDFLAGS=-Wl,-O0 LC_ALL=C.UTF-8 TZ=Pacific/Kiritimati \
    HOME="$work/another home" TMPDIR="$work/another-and-longer-tmp" \
    timeout --foreground 600 make --no-print-directory package) > "$work/second.log" 2>&1 || status=$?
verdict "make package in a clone with a blank, a backslash and a '\$' in its path, under umask 077 and another environment" \
  "$status" cat "$work/second.log"
check "the two give the same SHA256SUMS" cmp "$first/SHA256SUMS" "$clone/dist/SHA256SUMS"
check "SHA256SUMS lists the source tarball and every package, and they match it" \
  sh -c "cd '$first' && [ \"\$(wc -l < SHA256SUMS)\" -eq $((${#release_packages[@]} + 1)) ] &&
         grep -q ' quarzel-$version.tar.gz\$' SHA256SUMS && sha256sum --quiet -c SHA256SUMS"

unpacked=$work/unpacked
mkdir "$unpacked"
for package in "${release_packages[@]}"; do
  mkdir -p "$unpacked/$package"
  case $package in
    *.deb) dpkg-deb -x "$first/$package" "$unpacked/$package" ;;
    *.rpm) (cd "$unpacked/$package" && rpm2cpio "$first/$package" | cpio -idm --quiet) ;;
    *.tar.gz) tar -xzf "$first/$package" -C "$unpacked/$package" ;;
    *.tar.xz) tar -xJf "$first/$package" -C "$unpacked/$package" ;;
    *.zip) (cd "$unpacked/$package" && unzip -q "$first/$package") ;;
    *) cp "$first/$package" "$unpacked/$package/" ;;
  esac
done
leaked=$(grep -rlaF -e "$repo" -e "$clone" -e "$work" -e "$TMPDIR" -e "$release" -e "$(cat "$release/tmpdir")" \
           "$unpacked" "$first" 2> /dev/null || true)
check "no packaged file holds the path of a tree or a work folder" [ -z "$leaked" ]
[ -z "$leaked" ] || echo "$leaked"

# make dist alone, from two clones in folders of other names, under other
# umasks and time zones, a second apart.
for name in "third clone" "fourth clone"; do
  git clone -q "$repo" "$work/$name"
  git -C "$work/$name" checkout -q "$(git rev-parse HEAD)"
done
(umask 002 && cd "$work/third clone" && TZ=America/St_Johns timeout --foreground 60 make -s dist) > /dev/null
sleep 1
(umask 077 && cd "$work/fourth clone" && TZ=Asia/Kathmandu timeout --foreground 60 make -s dist) > /dev/null
# And under a user's git settings that would change the files checked
# out: line ends turned to CR LF, and a tar umask of 002.
mkdir "$work/git home"
printf '*.txt text eol=crlf\n*.md text eol=crlf\n' > "$work/git home/attributes"
git config --file "$work/git home/.gitconfig" core.autocrlf true
git config --file "$work/git home/.gitconfig" core.attributesFile "$work/git home/attributes"
git config --file "$work/git home/.gitconfig" tar.umask 002
(cd "$work/fourth clone" && HOME="$work/git home" timeout --foreground 60 packaging/dist.sh "$work/git-dist") > /dev/null
check "make dist under a user's git settings for line ends and modes gives the same tarball" \
  cmp "$work/git-dist/quarzel-$version.tar.gz" "$first/quarzel-$version.tar.gz"
check "make dist from two clones gives the same tarball" \
  cmp "$work/third clone/dist/quarzel-$version.tar.gz" "$work/fourth clone/dist/quarzel-$version.tar.gz"
check "and that is make package's tarball" cmp "$work/third clone/dist/quarzel-$version.tar.gz" "$first/quarzel-$version.tar.gz"

# A committed name that is not UTF-8 (byte 0xff) is released as it is.
odd_name=$(printf 'examples/odd\377.txt')
cp examples/plus.txt "$work/third clone/$odd_name"
git -C "$work/third clone" add -A
git -C "$work/third clone" -c user.name=t -c user.email=t@t.invalid commit -q -m "a name that is not UTF-8"
status=0
(cd "$work/third clone" && timeout --foreground 60 make -s dist) > "$work/odd.log" 2>&1 || status=$?
# shellcheck disable=SC2016  # the condition runs in expect
expect "make dist releases a committed name that is not UTF-8 as it is" \
  '[ "$status" -eq 0 ] && tar --quoting-style=literal -tzf "$work/third clone/dist/quarzel-$version.tar.gz" |
     LC_ALL=C grep -xF "quarzel-$version/$odd_name" > /dev/null' \
  'cat "$work/odd.log"'

summary
