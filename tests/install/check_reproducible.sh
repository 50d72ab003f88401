#!/usr/bin/env bash
# The packages are the same bytes when made twice: from the source tree,
# and from a copy of it in a folder of another name, with a blank in it,
# a second later, under umask 077 with compiler flags, locale, time zone
# and home of its own; and no packaged file holds the path of either
# folder.
# Every run of the program has a time limit and keeps a bounded amount of
# its output.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)


# shellcheck source=tests/install/checks.sh
. tests/install/checks.sh

# The first time, from the source tree. The copy's time comes from
# SOURCE_DATE_EPOCH, as a user's would.
dist=$work/dist
package_log=$work/package.log
made_packages() {
  timeout 600 packaging/make_packages.py --out "$dist" > "$package_log" 2>&1 || { cat "$package_log"; return 1; }
}
check "make package" made_packages
mapfile -t packages < <(sed -n 's|^.*/\(quarzel[-_][^/]*\)$|\1|p' "$package_log")
check "make package names the packages it made" [ "${#packages[@]}" -eq 6 ]
copy="$work/second copy"
mkdir -p "$copy"
copy_source "$copy"
sleep 1
epoch=$(sed -n 's/^SOURCE_DATE_EPOCH=//p' "$package_log")
mkdir -p "$work/another home"
status=0
(cd "$copy" && umask 077 &&
  SOURCE_DATE_EPOCH=$epoch CFLAGS=-O0 CXXFLAGS="-O0 -fno-inline" CPPFLAGS=-DQUARZEL_FLAG LDFLAGS=-Wl,-O0 \
    LC_ALL=C.UTF-8 TZ=Pacific/Kiritimati HOME="$work/another home" \
    timeout 600 packaging/make_packages.py --out "$copy/dist") > "$work/package2.log" 2>&1 || status=$?
verdict "make package in a folder with a blank in its name, under umask 077 and another environment" "$status" \
  cat "$work/package2.log"
same=true
for package in "${packages[@]}"; do
  if ! difference=$(cmp "$dist/$package" "$copy/dist/$package" 2>&1); then
    echo "$difference"
    same=false
  fi
done
check "the packages made twice, under two umasks and environments, are the same bytes" $same
unpacked=$work/unpacked
mkdir -p "$unpacked"
for package in "${packages[@]}"; do
  mkdir -p "$unpacked/$package"
  case $package in
    *.deb) dpkg-deb -x "$dist/$package" "$unpacked/$package" ;;
    *.rpm) (cd "$unpacked/$package" && rpm2cpio "$dist/$package" | cpio -idm --quiet) ;;
    *.tar.gz) tar -xzf "$dist/$package" -C "$unpacked/$package" ;;
    *.zip) python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
             "$dist/$package" "$unpacked/$package" ;;
  esac
done
leaked=$(grep -rlaF -e "$repo" -e "$copy" -e "$work" "$unpacked" 2> /dev/null || true)
check "no packaged file holds the path of a build folder" [ -z "$leaked" ]
[ -z "$leaked" ] || echo "$leaked"

summary
