#!/usr/bin/env bash
# README.md's check of a download, run as written: the commands of the
# first sh block of its "Installing" section, VERSION replaced by the
# version, in a folder that holds the release alone, as a user downloads
# it (make package's files), with no git and no npm packages in the
# unpacked release. The release is made as this user; as root, the
# README's steps then run as the user nobody, with a HOME and TMPDIR of
# its own, so that the one release is made whoever builds it, and the
# source RPM and the RPM that nobody makes record root's files.
# It reads the finished release (take_release) and builds it once more,
# by the README's make package.
# Every command has a time limit.
set -euo pipefail
cd "$(dirname "$0")/../.."

# shellcheck source=tests/install/checks.sh
. tests/install/checks.sh
# npm's cache and its logs stay below this test's TMPDIR.
export npm_config_cache=$work/npm-cache

download=$work/download
status=0
take_release || status=$?
verdict "make package: the release to download" "$status" cat "$release/package.log"
cp -R "$release/dist" "$download"

steps=$(awk '/^## / { inside = ($0 == "## Installing") } inside && /^```sh$/ { block = 1; next }
             block && /^```$/ { exit } block { print }' README.md | sed "s/VERSION/$version/g")
printf '%s\n' "$steps"
# shellcheck disable=SC2016  # the condition runs in expect
expect "README.md's check unpacks the source tarball, makes the release again and compares SHA256SUMS" \
  'grep -qx "sha256sum -c SHA256SUMS .*" <<< "$steps" && grep -q "^make package" <<< "$steps" &&
   grep -q "^cmp dist/SHA256SUMS ../SHA256SUMS" <<< "$steps"'
as_user=()
who="this user"
if [ "$(id -u)" -eq 0 ] && id nobody > /dev/null 2>&1; then
  chmod 711 "$work"
  mkdir "$work/nobody-home" "$work/nobody-tmp"
  chown -R nobody "$download" "$work/nobody-home" "$work/nobody-tmp"
  as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups
           env HOME="$work/nobody-home" TMPDIR="$work/nobody-tmp" npm_config_cache="$work/nobody-home/.npm")
  who="the user nobody"
fi
status=0
(cd "$download" && "${as_user[@]}" timeout --foreground 900 bash -euo pipefail -c "$steps") > "$work/steps.log" 2>&1 ||
  status=$?
verdict "README.md's check of a download passes as written, as $who" "$status" cat "$work/steps.log"
for package in "$srpm_name" "$rpm_name"; do
  owners=$(rpm -qp --dump "$download/quarzel-$version/dist/$package" 2> /dev/null | awk '{print $6 ":" $7}' | sort -u)
  check "$package, made by $who, records its files as root:root" [ "$owners" = root:root ]
done

summary
