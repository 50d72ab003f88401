#!/usr/bin/env bash
# The browser tests' npm packages, as web/package-lock.json pins them,
# installed once by npm ci into FOLDER/node_modules for the checks of
# the released page (check_page.sh), which read them there and write
# nothing. install-check runs it as the fixture of those checks and hands
# them FOLDER as QUARZEL_PAGE_MODULES (tests/install/CMakeLists.txt); run
# by hand, a check calls it itself. npm ci replaces what an earlier run
# put in FOLDER/node_modules; nothing else there is touched but the two
# files it installs from.
#
#   tests/install/page_modules.sh FOLDER
set -euo pipefail
cd "$(dirname "$0")/../.."
folder=${1:?usage: page_modules.sh FOLDER}

mkdir -p -- "$folder"
cp web/package.json web/package-lock.json "$folder/"
tmp=$(mktemp -d)
trap 'rm -rf -- "${tmp:?}"' EXIT
# npm's cache and its logs stay below this TMPDIR.
cd -- "$folder"
TMPDIR=$tmp npm_config_cache=$tmp/npm-cache timeout --foreground 300 \
  npm ci --prefer-offline --no-audit --no-fund --loglevel=error
