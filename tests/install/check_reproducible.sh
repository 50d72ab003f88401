#!/usr/bin/env bash
# The packages are the same bytes when made twice: from the source tree,
# and from a copy of it in a folder of another name, with a blank in it,
# a second later, under umask 077 with compiler flags, locale, time zone
# and home of its own; and no packaged file holds the path of either
# folder. make package from the source release gives them again; so does
# make package in the unpacked release, with no git, down to the
# release's SHA256SUMS; and make dist from two clones in differently
# named folders gives the same tarball as make package did.
# Every run of the program has a time limit and keeps a bounded amount of
# its output.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)


# shellcheck source=tests/install/checks.sh
. tests/install/checks.sh

# The first time, from the source tree, the packages alone. The copy's
# time comes from SOURCE_DATE_EPOCH, as a user's would.
dist=$work/dist
package_log=$work/package.log
made_packages() {
  timeout --foreground 600 packaging/make_packages.py --out "$dist" > "$package_log" 2>&1 || { cat "$package_log"; return 1; }
}
check "make package" made_packages
mapfile -t packages < <(sed -n 's|^.*/\(quarzel[-_][^/]*\)$|\1|p' "$package_log")
check "make package names the packages it made" \
  [ "$(printf '%s\n' "${packages[@]}" | sorted)" = "$(printf '%s\n' "${release_packages[@]}" | sorted)" ]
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
    timeout --foreground 600 packaging/make_packages.py --out "$copy/dist") > "$work/package2.log" 2>&1 || status=$?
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

# make package proper builds them from the unpacked source release, with
# no git: the same bytes again.
status=0
timeout --foreground 600 packaging/make_release.py --out "$work/release" > "$work/release.log" 2>&1 || status=$?
verdict "make package from the source release" "$status" cat "$work/release.log"
same=true
for package in "${packages[@]}"; do
  cmp "$dist/$package" "$work/release/$package" || same=false
done
check "the packages built from the source release are the same bytes as those from the tree" $same

# A user's check of a release: unpacked, with no git, make package there
# makes the release again, the same bytes, as README.md says, though the
# user built and installed it first: what the build and the install made
# there is no source.
mkdir -p "$work/user"
tar -xzf "$work/release/quarzel-$version.tar.gz" -C "$work/user"
status=0
(cd "$work/user/quarzel-$version" && timeout --foreground 600 make --no-print-directory &&
   timeout --foreground 600 make --no-print-directory install DESTDIR="$work/user-root" &&
   timeout --foreground 600 make --no-print-directory package) > "$work/user.log" 2>&1 || status=$?
verdict "make, make install, then make package in the unpacked source release" "$status" cat "$work/user.log"
check "gives the same SHA256SUMS as the release it came from" \
  cmp "$work/user/quarzel-$version/dist/SHA256SUMS" "$work/release/SHA256SUMS"

# The source tarball, from two clones of the same commit in folders of
# other names, at other times.
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  for clone in "first clone" "second clone"; do
    git clone -q "$repo" "$work/$clone"
    git -C "$work/$clone" checkout -q "$(git rev-parse HEAD)"
    (cd "$work/$clone" && timeout --foreground 60 packaging/make_dist.py --out "$work/$clone/dist") > /dev/null
    sleep 1
  done
  check "make dist from two clones in differently named folders gives the same tarball" \
    cmp "$work/first clone/dist/quarzel-$version.tar.gz" "$work/second clone/dist/quarzel-$version.tar.gz"
  check "and the tarball of make package is that one" \
    cmp "$work/first clone/dist/quarzel-$version.tar.gz" "$work/release/quarzel-$version.tar.gz"
fi
unpacked=$work/unpacked
mkdir -p "$unpacked"
for package in "${packages[@]}"; do
  mkdir -p "$unpacked/$package"
  case $package in
    *.deb) dpkg-deb -x "$dist/$package" "$unpacked/$package" ;;
    *.rpm) (cd "$unpacked/$package" && rpm2cpio "$dist/$package" | cpio -idm --quiet) ;;
    *.tar.gz) tar -xzf "$dist/$package" -C "$unpacked/$package" ;;
    *.tar.xz) tar -xJf "$dist/$package" -C "$unpacked/$package" ;;
    *.dsc) cp "$dist/$package" "$unpacked/$package/" ;;
    *.zip) python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
             "$dist/$package" "$unpacked/$package" ;;
  esac
done
leaked=$(grep -rlaF -e "$repo" -e "$copy" -e "$work" "$unpacked" 2> /dev/null || true)
check "no packaged file holds the path of a build folder" [ -z "$leaked" ]
[ -z "$leaked" ] || echo "$leaked"

summary
