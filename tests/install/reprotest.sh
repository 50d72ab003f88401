#!/usr/bin/env bash
# make package twice under Debian's reprotest, from the source release
# (make dist's tarball, unpacked): once plainly, once with every variation this machine can make
# (build path, environment, umask, locale, time zone, home, exec path,
# kernel, ASLR, number of CPUs, the clock, file ordering, host and domain
# name). Any byte that differs between the two fails.
#
# user_group is left out: it needs sudo and a second user account that
# this machine does not have.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=tests/install/checks.sh
. tests/install/checks.sh

mkdir "$work/source"
tarball=$(timeout --foreground 60 packaging/dist.sh "$work")
tar -xzf "$tarball" -C "$work/source"
# npm's cache and its logs stay below this test's TMPDIR, whatever home
# a variation gives the build.
export npm_config_cache=$work/npm-cache

status=0
timeout --foreground 1200 reprotest --verbosity 1 --min-cpus 2 --variations=+all,-user_group \
  --source-root "$work/source/quarzel-$version" 'packaging/package.sh dist' 'dist/*' > "$work/log" 2>&1 || status=$?
grep -A 8 '^Reproduction successful' "$work/log" || true
# shellcheck disable=SC2016  # the condition runs in expect
expect "reprotest finds the packages the same bytes under every variation but user_group" \
  '[ "$status" -eq 0 ] && grep -q "^Reproduction successful" "$work/log"' 'cat "$work/log"'

summary
