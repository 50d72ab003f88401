#!/usr/bin/env bash
# The release and install tools under faults, as a table: each row runs
# one tool under one fault and checks the same four things:
#   - nothing new is left in TMPDIR, which holds a blank and a '$' (nor in
#     /tmp, where the tools do what make and rpmbuild cannot do there);
#   - no traceback, and one line on standard error when the tool fails;
#   - the output folder holds the old release whole, so that
#     sha256sum -c SHA256SUMS accepts it, or a new one whole, or no
#     SHA256SUMS at all;
#   - the user's own file in that folder is untouched.
# The faults: INT and TERM at several moments of make package; a full
# disk and a read-only output folder (small tmpfs mounts, as root); a
# TMPDIR with a blank and a '$'; and a link to a file outside the tree
# committed under examples/, which make dist, make package and make
# install each refuse.
# Every command has a time limit.
# Each check's condition is shell code in single quotes, which expect runs
# when its turn comes: shellcheck cannot see the variables it reads.
# shellcheck disable=SC2016,SC2034
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)

# shellcheck source=tests/install/checks.sh
. tests/install/checks.sh

temporary=$work/tmp
mkdir -p "$work/old release"
# An earlier release in the output folder, beside a file of the user's.
timeout --foreground 600 packaging/make_release.py --out "$work/old release" > "$work/old.log" 2>&1 ||
  { cat "$work/old.log"; exit 1; }
mounted=()
cleanup_mounts() { for point in "${mounted[@]}"; do umount "$point" 2> /dev/null || true; done; }
trap 'cleanup_mounts; rm -rf "$work"' EXIT

# fresh_out FOLDER: FOLDER holds the old release and the user's notes.
fresh_out() {
  mkdir -p "$1"
  cp "$work/old release"/* "$1/"
  echo "the user's own notes" > "$1/notes.txt"
}

# run_row TITLE OUT FAULT COMMAND...: runs COMMAND with its own TMPDIR,
# under FAULT (none, INT@SECONDS or TERM@SECONDS), then checks the four
# things. Status and output are in $work/row.*.
run_row() {
  local title=$1 out=$2 fault=$3 status=0 pid
  shift 3
  local tmp="$temporary/t mp \$x"
  rm -rf "$temporary"
  mkdir -p "$tmp"
  local before_tmp
  before_tmp=$(find /tmp -maxdepth 1 -name 'quarzel-*' | LC_ALL=C sort)
  (TMPDIR=$tmp exec timeout --foreground 600 "$@") > "$work/row.out" 2> "$work/row.err" &
  pid=$!
  case $fault in
    INT@* | TERM@*)
      sleep "${fault#*@}"
      # timeout passes the signal on to the tool.
      kill "-${fault%@*}" "$pid" 2> /dev/null || true ;;
  esac
  wait "$pid" || status=$?
  local lines
  lines=$(wc -l < "$work/row.err")
  expect "$title: nothing is left in TMPDIR, nor in /tmp" \
    '[ -z "$(ls -A "$tmp")" ] && [ "$(find /tmp -maxdepth 1 -name "quarzel-*" | LC_ALL=C sort)" = "$before_tmp" ]' \
    'ls -laR "$tmp"; find /tmp -maxdepth 1 -name "quarzel-*"'
  expect "$title: no traceback, and one line when it fails ($status)" \
    '! grep -q Traceback "$work/row.out" "$work/row.err" && { [ "$status" -eq 0 ] || [ "$lines" -eq 1 ]; }' \
    'cat "$work/row.err"'
  expect "$title: the output folder holds a whole release or no SHA256SUMS" \
    '[ ! -e "$out/SHA256SUMS" ] || (cd "$out" && sha256sum --quiet -c SHA256SUMS)'
  expect "$title: the user's file is untouched" \
    '[ "$(cat "$out/notes.txt" 2> /dev/null)" = "the user'\''s own notes" ]'
  row_status=$status
}

# make package, interrupted at several moments, and whole.
for fault in INT@2 TERM@2 INT@6 TERM@9 none; do
  out="$work/out $fault"
  fresh_out "$out"
  run_row "make package under $fault" "$out" "$fault" packaging/make_release.py --out "$out"
  case $fault in
    none) check "make package under a TMPDIR with a blank and a '\$' succeeds" [ "$row_status" -eq 0 ] ;;
    INT@*) check "make package stopped by INT ends with 130" [ "$row_status" -eq 130 ] ;;
    TERM@*) check "make package stopped by TERM ends with 143" [ "$row_status" -eq 143 ] ;;
  esac
done

# A full disk and a read-only folder, as root, where tmpfs can be mounted.
# The disk holds the old release and little more: any tool that would
# write a new one runs out on the way.
disk_kib=$(($(du -sk "$work/old release" | cut -f1) + 64))
if [ "$(id -u)" -eq 0 ] && mkdir -p "$work/small" &&
   mount -t tmpfs -o "size=${disk_kib}k" tmpfs "$work/small" 2> /dev/null; then
  mounted+=("$work/small")
  fresh_out "$work/small/dist"
  for tool in make_dist.py make_release.py; do
    # The old release fills most of the disk: replacing it does not fit.
    run_row "$tool on a full disk" "$work/small/dist" none \
      env SOURCE_DATE_EPOCH=1798000000 "packaging/$tool" --out "$work/small/dist"
    check "$tool on a full disk fails with status 1" [ "$row_status" -eq 1 ]
  done
  rm -rf "${work:?}/small/dist"
  fresh_out "$work/small/dist"
  mount -o remount,ro "$work/small"
  for tool in make_dist.py make_release.py; do
    run_row "$tool into a read-only folder" "$work/small/dist" none "packaging/$tool" --out "$work/small/dist"
    check "$tool into a read-only folder fails with status 1" [ "$row_status" -eq 1 ]
  done
else
  echo "skipped: the full disk and the read-only folder, which need root to mount a tmpfs"
fi

# A link to a file outside the tree, committed under examples/.
clone=$work/clone
git clone -q "$repo" "$clone" 2> /dev/null || { mkdir -p "$clone"; copy_source "$clone"; git -C "$clone" init -q; }
echo "the packager's private file" > "$work/private.txt"
ln -s "$work/private.txt" "$clone/examples/zz.txt"
git -C "$clone" add -A > /dev/null
git -C "$clone" -c user.name=check -c user.email=check@invalid commit -q -m "a link out" > /dev/null
for tool in make_dist.py make_release.py; do
  out="$work/out link $tool"
  fresh_out "$out"
  run_row "$tool with a link out of the tree" "$out" none "$clone/packaging/$tool" --out "$out"
  expect "$tool refuses the link out of the tree, naming it, in make_dist.py's one line" \
    '[ "$(cat "$work/row.err")" = "make_dist.py: examples/zz.txt is a link to $work/private.txt, outside the source tree; the release holds no such link" ]' \
    'cat "$work/row.err"'
done
status=0
(cd "$clone" && timeout --foreground 300 make -s --no-print-directory > /dev/null 2>&1 &&
   timeout --foreground 300 make -s --no-print-directory install DESTDIR="$work/link root" PREFIX=/opt/q \
     INSTALL_RECORD="$work/link record") > /dev/null 2> "$work/row.err" || status=$?
expect "make install refuses the link, installs nothing and records nothing" \
  '[ "$status" -ne 0 ] && [ ! -e "$work/link root" ] && [ ! -e "$work/link record" ] &&
   grep -qxF "make install: the build would install /opt/q/share/doc/quarzel/examples/zz.txt as a link; only files are installed" "$work/row.err"' \
  'cat "$work/row.err"'
check "the packager's private file is untouched" [ "$(cat "$work/private.txt")" = "the packager's private file" ]

summary
