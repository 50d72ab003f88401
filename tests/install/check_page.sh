#!/usr/bin/env bash
# The page that make package released, opened from disk in headless
# Chromium, through one of its browser suites, web/tests/SUITE_test.mjs:
# it passes every check of the suite. The suite keeps its screenshots
# beside the page, so it runs on a copy of the page in this check's own
# folder, and the release is only read. It reads the finished release
# (take_release in checks.sh) and the browser tests' npm packages from
# FOLDER/node_modules, FOLDER as QUARZEL_PAGE_MODULES names it, which
# install-check installs once for every suite (page_modules.sh,
# tests/install/CMakeLists.txt); run by hand, it installs them itself.
# The suite has the time limit it has in the web preset.
#
#   tests/install/check_page.sh SUITE
set -euo pipefail
cd "$(dirname "$0")/../.."
suite=${1:?usage: check_page.sh SUITE}
[ -f "web/tests/${suite}_test.mjs" ] || { echo "check_page.sh: no browser suite web/tests/${suite}_test.mjs"; exit 2; }

# shellcheck source=tests/install/checks.sh
. tests/install/checks.sh

status=0
take_release || status=$?
verdict "make package: the source release and every package built from it" "$status" cat "$release/package.log"
if [ -n "${QUARZEL_PAGE_MODULES-}" ]; then
  modules=$QUARZEL_PAGE_MODULES
  if [ ! -f "$modules/node_modules/.package-lock.json" ]; then
    echo "QUARZEL_PAGE_MODULES: $modules holds no npm packages that page_modules.sh installed"
    exit 1
  fi
else
  modules=$work/npm
  tests/install/page_modules.sh "$modules"
fi
mkdir "$work/page"
cp "$release/dist/$page_name" "$work/page/"
status=0
timeout --foreground 400 node "web/tests/${suite}_test.mjs" "$work/page/$page_name" "$(command -v chromium)" \
  "$modules/node_modules" || status=$?
verdict "the page, opened from disk in headless Chromium, passes every check of web/tests/${suite}_test.mjs" "$status"
summary
