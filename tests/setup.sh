#!/usr/bin/env bash
# Install what the tests need and this machine lacks: the packages of
# tests/packages.txt, then the page's npm packages. On a Debian-family
# system the first come from apt-get, as root or through sudo; elsewhere,
# or without the rights, this stops before anything is built, with one
# message naming what is missing. The npm packages are those that
# web/package-lock.json pins, installed by npm ci into web/node_modules
# whenever that folder is older than the lock file.
#
#   setup.sh [LIST]    LIST defaults to tests/packages.txt; with a LIST,
#                      only its packages are looked at
set -euo pipefail
list=${1:-$(dirname "$0")/packages.txt}
web=$(dirname "$0")/../web

# The page's npm packages, once the system's are there.
npm_packages() {
  [ $# -eq 0 ] || return 0
  # npm writes node_modules/.package-lock.json as it installs.
  [ -z "$(find "$web/node_modules/.package-lock.json" -newer "$web/package-lock.json" 2> /dev/null)" ] || return 0
  if ! command -v npm > /dev/null 2>&1; then
    echo "setup.sh: make test needs npm for the page's packages (Debian: apt-get install npm)" >&2
    exit 1
  fi
  echo "installing the page's npm packages (web/package-lock.json)"
  (cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
}
[ -r "$list" ] || { echo "setup.sh: cannot read $list" >&2; exit 1; }
packages=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$list" | awk '{print $1}')

missing=
if command -v dpkg-query > /dev/null 2>&1 && command -v apt-get > /dev/null 2>&1; then
  for package in $packages; do
    dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q "ok installed" || missing="$missing $package"
  done
  if [ -z "$missing" ]; then
    npm_packages "$@"
    exit 0
  fi
  if [ "$(id -u)" -eq 0 ]; then
    run_as_root=
  elif command -v sudo > /dev/null 2>&1 && sudo -n true 2> /dev/null; then
    run_as_root="sudo -n"
  elif command -v sudo > /dev/null 2>&1 && [ -t 0 ]; then
    run_as_root=sudo
  else
    echo "make test needs these packages, which are not installed:$missing" >&2
    echo "Install them as root: apt-get install$missing (the list is $list)" >&2
    exit 1
  fi
  echo "installing what the tests need:$missing"
  # shellcheck disable=SC2086
  if $run_as_root apt-get update &&
     DEBIAN_FRONTEND=noninteractive $run_as_root apt-get install -y --no-install-recommends $missing; then
    npm_packages "$@"
    exit 0
  fi
  still=
  for package in $missing; do
    dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q "ok installed" || still="$still $package"
  done
  echo "setup.sh: apt-get failed, so these are still missing:$still; install them by hand as root (apt-get install$still) once the package mirror answers and apt is free" >&2
  exit 1
fi

# Not Debian: look for each package's command or file instead.
sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$list" | {
  while read -r package probe; do
    # The probe may be a pattern, as a folder with a version is.
    # shellcheck disable=SC2012,SC2086
    case $probe in
      /*) found=$(ls -d $probe 2> /dev/null | head -n 1 || true) ;;
      *) found=$(command -v "$probe" 2> /dev/null || true) ;;
    esac
    [ -n "$found" ] || missing="$missing $package ($probe)"
  done
  if [ -n "$missing" ]; then
    echo "make test needs what these Debian packages provide, and this system lacks it:$missing" >&2
    echo "Install your system's equivalents (the list is $list), then run make test again." >&2
    exit 1
  fi
}
npm_packages "$@"
