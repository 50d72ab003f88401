#!/usr/bin/env bash
# make package's release, made once for the install checks that read a
# finished one: into FOLDER/dist, with make package's output in
# FOLDER/package.log and, in FOLDER/tmpdir, the path of the TMPDIR it
# ran in (a folder of its own, removed when it ends), which a search for
# leaked paths looks for. install-check runs it as the fixture of those
# checks and hands them FOLDER as QUARZEL_RELEASE
# (tests/install/CMakeLists.txt); run by hand, a check calls it itself
# (take_release in checks.sh). It first removes what an earlier run put
# in FOLDER, and nothing else there.
#
#   tests/install/make_release.sh FOLDER
set -euo pipefail
cd "$(dirname "$0")/../.."
folder=${1:?usage: make_release.sh FOLDER}

rm -rf -- "${folder:?}/dist" "${folder:?}/package.log" "${folder:?}/tmpdir"
mkdir -p -- "$folder"
tmp=$(mktemp -d)
trap 'rm -rf -- "${tmp:?}"' EXIT
printf '%s\n' "$tmp" > "$folder/tmpdir"
status=0
# npm's cache and its logs stay below this TMPDIR too.
TMPDIR=$tmp npm_config_cache=$tmp/npm-cache timeout --foreground 600 packaging/package.sh "$folder/dist" \
  > "$folder/package.log" 2>&1 || status=$?
cat "$folder/package.log"
exit "$status"
