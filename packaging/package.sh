#!/usr/bin/env bash
# make package: the source release and every package built from it, and
# SHA256SUMS, which lists them all, into OUTDIR (dist/ by default).
#
#   packaging/package.sh [OUTDIR]
#
# It makes the tarball (packaging/dist.sh), unpacks it in a work folder
# below TMPDIR and builds everything from there, so that what is
# released as source is what the packages were built from:
#
#   quarzel-VERSION.tar.gz                the source release
#   quarzel_VERSION.orig.tar.gz           the Debian source package, by
#   quarzel_VERSION-1.debian.tar.xz       dpkg-source from the tarball and
#   quarzel_VERSION-1.dsc                 packaging/debian/
#   quarzel_VERSION-1_amd64.deb           dpkg-buildpackage with debhelper,
#   quarzel_VERSION-1_arm64.deb           the second cross-built
#   quarzel-VERSION-1.src.rpm             rpmbuild -ba, from the tarball and
#   quarzel-VERSION-1.x86_64.rpm          packaging/quarzel.spec.in
#   quarzel-VERSION-Linux-x86_64.tar.gz   the install below /usr of the
#   quarzel-VERSION-Linux-aarch64.tar.gz  package presets, in a folder of
#                                         its own
#   quarzel-VERSION-windows-x86_64.zip    quarzel.exe, and its documents
#                                         as a Windows user opens them
#   quarzel-VERSION-wasm32-wasi.wasm      the program for any WASI runtime
#   quarzel-VERSION.html                  the page, with the npm packages
#                                         that npm ci installs from
#                                         web/package-lock.json
#
# The Debian changelog and the RPM %changelog are made from NEWS.md. The
# same source gives the same bytes, whoever builds it: every time is the
# release's SOURCE_DATE_EPOCH; the tools see no setting of the caller's
# but PATH and npm's own (npm_config_*: its registry, proxy and cache,
# which change where npm fetches from, not what); no compiler flags,
# locale, time zone, home or umask of the caller's; no path of the work
# folder is packaged; and every package records root's files (rpmbuild
# runs under fakeroot, as the source RPM takes its files' owner from
# the files). The Linux archives are made by tar_gz and the Windows one
# by zip, with the options of reproducible-builds.org, rather than by
# CPack: CMake 3.25's archive generators have no setting for their
# members' owners, modes or times (of its generators only the DEB one
# reads SOURCE_DATE_EPOCH), and take them from the staged files, and so
# from the user, the umask and the clock.
#
# Before anything is built, one line names the cause of each refusal: a
# tool missing, a HOME that does not exist where npm's cache would be
# (it is not made), an OUTDIR that is a dangling link or cannot be
# written (open_outdir), and an npm that cannot fetch the page's
# packages from its registry or cache (npm ci runs first, into the
# cache the page's build then takes them from).
#
# Only once everything is made and SHA256SUMS written does anything
# reach OUTDIR, by publish (packaging/release.sh): copied into a folder
# that mktemp makes inside OUTDIR, checked there, then each file renamed
# into place, SHA256SUMS last, which lists this release alone. A failed
# or stopped run, or a disk that fills, leaves OUTDIR as it was, other
# files there untouched, and its work folder is removed whatever ends
# it. Every tool runs in the terminal's process group, so Ctrl-C or a
# hang-up reaches each one. A tool's output is kept in a log in the work
# folder and shown whole when it fails, with each log that it names
# (CMake's "See also"): a compile error shows the compiler's message.
#
# It needs what tests/packages.txt names for packaging (CMake, Ninja,
# g++ and its ARM64 cross compiler, MinGW-w64, clang and lld with
# wasi-libc, binaryen, Node and npm, mandoc, dpkg-dev, debhelper, rpm,
# fakeroot, bzip2, zip), and npm's registry or cache for the page's
# packages.
set -euo pipefail
shopt -s nullglob
shopt -u patsub_replacement 2> /dev/null || true
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd -P)
out=${1:-$root/dist}
umask 022
# shellcheck source=packaging/release.sh
. "$root/packaging/release.sh"

tmp=${TMPDIR:-/tmp}
# make (in dpkg-buildpackage), rpmbuild and windres split a path at a
# blank and expand a '$' or a backslash in it.
if ! [[ $tmp =~ ^[A-Za-z0-9/._+-]+$ ]]; then
  echo "package.sh: TMPDIR '$tmp' holds a character that make and rpmbuild cannot take in a path;" \
    "set TMPDIR to a folder whose path has none" >&2
  exit 1
fi
# Every tool it runs, so that a missing one is named before anything is
# built.
for command in git tar gzip sha256sum cmake ninja g++ aarch64-linux-gnu-g++ aarch64-linux-gnu-strip \
               x86_64-w64-mingw32-g++ x86_64-w64-mingw32-windres x86_64-w64-mingw32-strip clang++-14 wasm-ld wasm-opt \
               node npm mandoc dpkg dpkg-source dpkg-buildpackage dh fakeroot rpmbuild bzip2 zip; do
  command -v "$command" > /dev/null ||
    { echo "package.sh: $command is missing; make setup installs what tests/packages.txt names" >&2; exit 1; }
done
# npm's cache is the user's (it only saves fetching: npm ci checks each
# package it takes from it against the lock file), in HOME unless
# npm_config_cache says where; a HOME that does not exist is not made.
if [ -z "${npm_config_cache-}" ] && [ ! -d "${HOME-}" ]; then
  echo "package.sh: HOME (${HOME-unset}) is no folder, and npm's cache is kept there;" \
    "set npm_config_cache to a folder for it" >&2
  exit 1
fi
npm_settings=()
while IFS= read -r variable; do
  [[ ${variable,,} != npm_config_* ]] || npm_settings+=("$variable=${!variable}")
done < <(compgen -e)
[ -n "${npm_config_cache-}" ] || npm_settings+=("npm_config_cache=$HOME/.npm")
work=$(mktemp -d "$tmp/quarzel-package.XXXXXX")
# One trap: whatever ends the script, its work folder goes. A signal
# that comes while the shell itself runs leaves $? at 0, which is no
# success unless everything was published.
trap 'status=$?; trap - EXIT; close_outdir; rm -rf -- "${work:?}"
      [ "$status" -ne 0 ] || [ -n "${published-}" ] || status=1; exit "$status"' EXIT INT TERM HUP QUIT
open_outdir package.sh "$out"

# quietly LOG COMMAND...: COMMAND, its output kept in LOG and shown whole
# if it fails, with each log that it names (CMake's 'See also "…log"'),
# which goes with the work folder.
quietly() {
  local log=$1 status=0 step=${1##*/} named
  shift
  "$@" > "$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$log" >&2
    while IFS= read -r named; do
      [ ! -f "$named" ] || { echo "--- $named:"; cat "$named"; } >&2
    done < <(sed -n 's/.*See also "\([^"]*\)".*/\1/p' "$log")
    echo "package.sh: ${step%.log} failed with status $status" >&2
  fi
  return "$status"
}

tarball=$("$root/packaging/dist.sh" "$work")
name=$(basename "$tarball" .tar.gz)
version=${name#quarzel-}
mkdir "$work/source" "$work/home" "$work/tmp" "$work/release"
tar -xzf "$tarball" -C "$work/source"
tree=$work/source/$name
epoch=$(cat "$tree/SOURCE_DATE_EPOCH")
maintainer="quarzel developers <quarzel@users.noreply.invalid>"
# What every tool sees: the user's npm settings (registry, proxy, cache)
# alone of the caller's, which change where npm fetches from, not what.
tool=(env -i PATH="$PATH" HOME="$work/home" TMPDIR="$work/tmp" LC_ALL=C TZ=UTC SOURCE_DATE_EPOCH="$epoch"
      "${npm_settings[@]}")

# The page's npm packages first, into npm's cache, where the page's build
# takes them: a registry or cache that npm cannot reach is one line
# before anything is built.
mkdir "$work/npm"
cp "$tree/web/package.json" "$tree/web/package-lock.json" "$work/npm/"
if ! (cd "$work/npm" && "${tool[@]}" npm ci --no-audit --no-fund --ignore-scripts) > "$work/npm.log" 2>&1; then
  reason=$(sed -n 's/^npm [A-Za-z!]* \(FetchError: \)\{0,1\}\(.*reason: .*\)/\2/p' "$work/npm.log" | head -n 1)
  [ -n "$reason" ] || reason=$(grep -m 1 'code E' "$work/npm.log" || tail -n 1 "$work/npm.log")
  echo "package.sh: npm ci cannot fetch the page's packages from its registry or cache (${reason:0:200})" >&2
  exit 1
fi
rm -rf -- "${work:?}/npm"

# changelog FORMAT: NEWS.md's entries (a heading "## VERSION (DATE)", then
# "- " items) as a Debian changelog (FORMAT debian) or an RPM %changelog
# (rpm), each item wrapped at 78 columns.
changelog() {
  awk -v format="$1" -v version="$version" -v maintainer="$maintainer" '
    function wrap(text, first, rest,   words, count, k, line, started) {
      count = split(text, words, /[ \t]+/)
      line = first
      started = 0
      for (k = 1; k <= count; k++) {
        if (words[k] == "") continue
        if (started && length(line) + 1 + length(words[k]) > 78) { print line; line = rest words[k] }
        else line = line (started ? " " : "") words[k]
        started = 1
      }
      print line
    }
    function when(date, form,   command, shown) {
      command = "date -u -d " date " \"+" form "\""
      command | getline shown
      close(command)
      return shown
    }
    /^## [^ ]+ \([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\)[ \t]*$/ {
      entries++; versions[entries] = $2; dates[entries] = substr($3, 2, 10); next
    }
    entries && /^- / { items[entries, ++count[entries]] = substr($0, 3); next }
    entries && count[entries] && /^  / && NF {
      line = $0; gsub(/^[ \t]+/, "", line); items[entries, count[entries]] = items[entries, count[entries]] " " line
    }
    END {
      for (e = 1; e <= entries; e++) {
        if (format == "debian") {
          print "quarzel (" versions[e] (versions[e] == version ? "-1" : "") ") unstable; urgency=medium\n"
          for (i = 1; i <= count[e]; i++) wrap(items[e, i], "  * ", "    ")
          print "\n -- " maintainer "  " when(dates[e], "%a, %d %b %Y %H:%M:%S +0000")
        } else {
          print "* " when(dates[e], "%a %b %d %Y") " " maintainer " - " versions[e] "-1"
          for (i = 1; i <= count[e]; i++) wrap(items[e, i], "- ", "  ")
        }
        if (e < entries) print ""
      }
    }' "$tree/NEWS.md"
}

# The Debian source package, then each binary package built from it.
debian=$work/debian
mkdir "$debian"
cp "$tarball" "$debian/quarzel_$version.orig.tar.gz"
tar -xzf "$tarball" -C "$debian"
cp -R "$tree/packaging/debian" "$debian/$name/debian"
changelog debian > "$debian/$name/debian/changelog"
find "$debian/$name" -exec touch -h -d "@$epoch" {} +
(cd "$debian" && quietly "$work/dpkg-source.log" "${tool[@]}" dpkg-source --build "$name")
architecture=$(dpkg --print-architecture)
for host in "$architecture" arm64; do
  cross=()
  [ "$host" = "$architecture" ] || cross=(--host-arch="$host")
  (cd "$debian/$name" &&
    quietly "$work/deb-$host.log" "${tool[@]}" DEB_BUILD_OPTIONS="noautodbgsym nocheck" \
      dpkg-buildpackage --build=binary --no-sign --no-check-builddeps "${cross[@]}" &&
    quietly "$work/dh_clean.log" "${tool[@]}" dh_clean)
done
mv "$debian/quarzel_$version.orig.tar.gz" "$debian/quarzel_$version-1.debian.tar.xz" \
  "$debian/quarzel_$version-1.dsc" "$debian/quarzel_$version-1_$architecture.deb" \
  "$debian/quarzel_$version-1_arm64.deb" "$work/release/"

# The RPM and its source RPM. rpmbuild's own scripts go into the work
# folder too, not into /var/tmp. The source RPM records its files' owner
# as it finds them, and so the builder's: under fakeroot they are root's
# for every user, as the RPM's are by its %defattr.
rpm=$work/rpm
mkdir -p "$rpm/tmp"
summary=$(sed -n 's/^Description: //p' "$tree/packaging/debian/control")
description=$(sed -n '/^Description: /,/^[^ ]/{/^ /s/^ //p}' "$tree/packaging/debian/control")
recipe=$(cat "$tree/packaging/quarzel.spec.in")
recipe=${recipe//@VERSION@/$version}
recipe=${recipe//@SUMMARY@/${summary^}}
recipe=${recipe//@DESCRIPTION@/$description}
recipe=${recipe//@CHANGELOG@/$(changelog rpm)}
printf '%s\n' "$recipe" > "$rpm/quarzel.spec"
touch -d "@$epoch" "$rpm/quarzel.spec"
quietly "$work/rpmbuild.log" "${tool[@]}" fakeroot rpmbuild --quiet --nodeps -ba \
  --define "_topdir $rpm" --define "_sourcedir $(dirname "$tarball")" --define "_tmppath $rpm/tmp" --define "_build_id_links none" \
  --define "debug_package %{nil}" --define "use_source_date_epoch_as_buildtime 1" \
  --define "clamp_mtime_to_source_date_epoch 1" --define "_buildhost reproducible" \
  --define "_binary_payload w9.gzdio" --define "_source_payload w9.gzdio" --define "__os_install_post %{nil}" \
  --define "packager $maintainer" "$rpm/quarzel.spec"
machine=$(uname -m)
mv "$rpm/RPMS/$machine/quarzel-$version-1.$machine.rpm" "$rpm/SRPMS/quarzel-$version-1.src.rpm" "$work/release/"

# build PRESET: the preset built in the unpacked release.
build() {
  (cd "$tree" && quietly "$work/$1.configure.log" "${tool[@]}" cmake --preset "$1" &&
    quietly "$work/$1.build.log" "${tool[@]}" cmake --build "build/$1")
}
# crlf < TEXT: TEXT with Windows' line ends.
crlf() { sed -e 's/\r$//' -e 's/$/\r/'; }

# The Linux tarballs: the install below /usr, the program stripped and
# the manual page compressed.
for preset in package package-arm64; do
  case $preset in
    package) strip=strip target=$machine ;;
    package-arm64) strip=aarch64-linux-gnu-strip target=aarch64 ;;
  esac
  build "$preset"
  stage=$work/stage-$preset
  (cd "$tree" && quietly "$work/$preset.install.log" "${tool[@]}" DESTDIR="$stage" cmake --install "build/$preset")
  top=$name-Linux-$target
  mv "$stage/usr" "$work/$top"
  "${tool[@]}" "$strip" --remove-section=.comment --remove-section=.note "$work/$top/bin/quarzel"
  gzip -9n "$work/$top/share/man/man1/quarzel.1"
  tar_gz "$work" "$top" "$epoch" "$work/release/$top.tar.gz"
done

# The Windows ZIP: every text as a Windows user opens it, a .txt with
# CR LF; the manual as the Windows build writes it, rendered as text.
build package-windows
stage=$work/stage-windows
(cd "$tree" && quietly "$work/package-windows.install.log" "${tool[@]}" cmake --install build/package-windows \
  --prefix "$stage")
top=$name-windows-x86_64
zipped=$work/zip/$top
mkdir -p "$zipped/examples"
cp "$stage/bin/quarzel.exe" "$zipped/quarzel.exe"
"${tool[@]}" x86_64-w64-mingw32-strip --remove-section=.comment --remove-section=.note "$zipped/quarzel.exe"
"${tool[@]}" mandoc -Tascii -Ios="quarzel $version" "$stage/share/man/man1/quarzel.1" | sed 's/.\x08//g' | crlf \
  > "$zipped/quarzel.txt"
crlf < "$tree/packaging/windows/README.txt" > "$zipped/README.txt"
crlf < "$stage/share/doc/quarzel/NEWS.md" > "$zipped/NEWS.txt"
crlf < "$stage/share/doc/quarzel/LICENSE" > "$zipped/LICENSE.txt"
for example in "$stage/share/doc/quarzel/examples/"*; do
  crlf < "$example" > "$zipped/examples/${example##*/}"
done
# zip, as reproducible-builds.org makes one: no extra fields (-X), names
# in sorted order, the source's time (a ZIP's is local: UTC here).
find "$work/zip" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
chmod 755 "$zipped/quarzel.exe"
find "$work/zip" -exec touch -h -d "@$epoch" {} +
(cd "$work/zip" && find "$top" | sort | TZ=UTC zip -X -9 -q -@ "$work/release/$top.zip")

# The WebAssembly module and the page.
build package-wasm
cp "$tree/build/package-wasm/quarzel.wasm" "$work/release/$name-wasm32-wasi.wasm"
build package-web
cp "$tree/build/package-web/quarzel.html" "$work/release/$name.html"

mv "$tarball" "$work/release/"
(cd "$work/release" && sha256sum -- * > SHA256SUMS)

# Everything is made: it reaches OUTDIR whole, SHA256SUMS last.
made=()
for file in "$work/release/"quarzel*; do made+=("${file##*/}"); done
publish package.sh "$work/release" "${made[@]}" SHA256SUMS
echo "SOURCE_DATE_EPOCH=$epoch"
for file in "${made[@]}" SHA256SUMS; do echo "$out/$file"; done
