#!/usr/bin/env bash
# The release and install tools under faults, as a table: each row runs
# one tool under one fault and checks the same four things:
#   - nothing new is left in TMPDIR, which holds a blank and a '$' (nor in
#     /tmp, where the tools do what make and rpmbuild cannot do there);
#   - no traceback, and one line on standard error when the tool fails
#     (make's own line, that a recipe failed, aside, unless the tool was
#     stopped before it could say so);
#   - the output folder holds the old release whole, so that
#     sha256sum -c SHA256SUMS accepts it, or a new one whole, or no
#     SHA256SUMS at all;
#   - the user's own file in that folder is untouched.
# The tools: make dist, make package, make install, make uninstall and
# make distcheck. The faults: INT and TERM at several moments, to the
# tool or, as a terminal's Ctrl-C, to its whole process group; a full
# disk and a read-only output folder (small tmpfs mounts, as root); a
# TMPDIR with a blank and a '$'; a link to a file outside the tree
# committed under examples/, which make dist, make package and make
# install each refuse; a run by another user after root's, and sudo make
# install after a user's make; and Ctrl-C at a terminal (a pty).
# Install rows check more: make uninstall afterwards leaves the DESTDIR
# as it was.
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

# shared_leftovers: what the tools would leave where they work beside
# TMPDIR: their folders in /tmp.
shared_leftovers() { find /tmp -maxdepth 1 -name 'quarzel-*' | LC_ALL=C sort; }

# run_row TITLE OUT FAULT COMMAND...: runs COMMAND with its own TMPDIR
# below $temporary, under FAULT, then checks the four things. FAULT is
# none; INT@SECONDS or TERM@SECONDS, to the command; INT-group@SECONDS or
# TERM-group@SECONDS, to its process group, as a terminal sends Ctrl-C;
# or INT-group@after:TOOL or TERM-group@after:TOOL, to the group once the
# command's first run of TOOL (cp, mv, cmake, ...) is done, which a TOOL
# ahead of the real one on PATH holds there until the signal is sent.
# Status and output are in $work/row.*.
run_row() {
  local title=$1 out=$2 fault=$3 status=0 pid
  shift 3
  local tmp="$temporary/t mp \$x"
  rm -rf "${temporary:?}"
  mkdir -p "$tmp"
  chmod 1777 "$temporary" "$tmp"
  local before_tmp hold='' path=$PATH
  before_tmp=$(shared_leftovers)
  case $fault in
    *@after:*)
      hold=${fault#*@after:}
      rm -rf "${work:?}/hold" "$work/held" "$work/go on"
      mkdir "$work/hold"
      {
        echo '#!/usr/bin/env bash'
        printf '%q "$@"\n' "$(command -v "$hold")"
        printf 'status=$?\n[ -e %q ] || { : > %q; while [ ! -e %q ]; do sleep 0.05; done; }\nexit "$status"\n' \
          "$work/held" "$work/held" "$work/go on"
      } > "$work/hold/$hold"
      chmod +x "$work/hold/$hold"
      path=$work/hold:$PATH ;;
  esac
  case $fault in
    *-group@*)
      # A command started in the background ignores INT; a terminal's
      # foreground job, which this stands for, does not.
      (TMPDIR=$tmp PATH=$path exec env --default-signal=INT setsid timeout --foreground 1200 "$@") \
        > "$work/row.out" 2> "$work/row.err" & ;;
    *) (TMPDIR=$tmp exec timeout --foreground 1200 "$@") > "$work/row.out" 2> "$work/row.err" & ;;
  esac
  pid=$!
  case $fault in
    *-group@after:*)
      for _ in $(seq 1 1200); do
        if [ -e "$work/held" ] || ! kill -0 "$pid" 2> /dev/null; then break; fi
        sleep 0.05
      done
      expect "$title: the run reached the end of its first $hold" '[ -e "$work/held" ]' 'cat "$work/row.err"'
      kill "-${fault%-group@*}" -- "-$pid" 2> /dev/null || true
      # The held command finishes, as it would have had nothing held it.
      sleep 0.2
      : > "$work/go on" ;;
    *-group@*)
      sleep "${fault#*@}"
      kill "-${fault%-group@*}" -- "-$pid" 2> /dev/null || true ;;
    INT@* | TERM@*)
      sleep "${fault#*@}"
      # timeout passes the signal on to the tool.
      kill "-${fault%@*}" "$pid" 2> /dev/null || true ;;
  esac
  wait "$pid" || status=$?
  local lines
  lines=$(grep -cvE '^make(\[[0-9]+\])?: \*\*\* ' "$work/row.err" || true)
  # Stopped before the tool could say so, make's own line is the one.
  if [ "$lines" -eq 0 ] && grep -qE '^make(\[[0-9]+\])?: \*\*\* .* (Interrupt|Terminated)$' "$work/row.err"; then lines=1; fi
  expect "$title: nothing is left in TMPDIR, nor in /tmp" \
    '[ -z "$(ls -A "$tmp")" ] && [ "$(shared_leftovers)" = "$before_tmp" ]' \
    'ls -laR "$tmp"; printf "before: %s\nafter: %s\n" "$before_tmp" "$(shared_leftovers)"
     ps -eo pid,ppid,pgid,etime,args | grep -e make_ -e rpm -e dpkg -e fakeroot | grep -v grep || true'
  expect "$title: no traceback, and one line when it fails ($status)" \
    '! grep -q Traceback "$work/row.out" "$work/row.err" && { [ "$status" -eq 0 ] || [ "$lines" -eq 1 ]; }' \
    'cat "$work/row.err"'
  expect "$title: the output folder holds a whole release or no SHA256SUMS" \
    '[ ! -e "$out/SHA256SUMS" ] || (cd "$out" && sha256sum --quiet -c SHA256SUMS)'
  expect "$title: the user's file is untouched" \
    '[ "$(cat "$out/notes.txt" 2> /dev/null)" = "the user'\''s own notes" ]'
  row_status=$status
}

# check_ending TOOL FAULT: the last row ended as FAULT would have it:
# with 0 when whole, under its TMPDIR with a blank and a '$'; with 130
# after INT; with 143 after TERM.
check_ending() {
  case $2 in
    none) check "$1 under a TMPDIR with a blank and a '\$' succeeds" [ "$row_status" -eq 0 ] ;;
    INT*) check "$1 stopped by INT ends with 130" [ "$row_status" -eq 130 ] ;;
    TERM*) check "$1 stopped by TERM ends with 143" [ "$row_status" -eq 143 ] ;;
  esac
}

# make package, interrupted at several moments, and whole.
for fault in INT@1.2 INT@2 TERM@2 INT@6 TERM@9 none; do
  out="$work/out $fault"
  fresh_out "$out"
  run_row "make package under $fault" "$out" "$fault" packaging/make_release.py --out "$out"
  check_ending "make package" "$fault"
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

# make install and make uninstall, into a DESTDIR that holds the user's
# notes, under interrupts at several moments (once the build's install
# into the stage is done, the record written, the first file copied):
# whatever each stopped, make uninstall then leaves the DESTDIR as it
# was.
timeout --foreground 600 make -s --no-print-directory > "$work/make.log" 2>&1 || { cat "$work/make.log"; exit 1; }
# fresh_root FOLDER: FOLDER, which may be a mount point, holds the user's
# notes alone.
fresh_root() { mkdir -p "$1"; find "$1" -mindepth 1 -delete; echo "the user's own notes" > "$1/notes.txt"; }
install_record=$work/install-record
# make_in ROOT ACTION: make install or make uninstall, for ROOT.
# It takes the place of the shell that calls it, so that a signal to the
# process group stops make and no shell that would not wait for it.
make_in() { exec make -s --no-print-directory "$2" "INSTALL_RECORD=$install_record" "DESTDIR=$1" PREFIX=/opt/q; }
export -f make_in
export install_record
# uninstalled_cleanly ROOT: make uninstall, if an install is recorded,
# leaves ROOT as the user had it, and no record.
uninstalled_cleanly() {
  { [ ! -e "$install_record" ] ||
      timeout --foreground 120 bash -c 'make_in "$1" uninstall' make_in "$1" > "$work/uninstall.log" 2>&1; } &&
    [ "$(cd "$1" && find . -mindepth 1)" = ./notes.txt ] && [ ! -e "$install_record" ]
}
root="$work/install root"
for fault in INT-group@after:cmake TERM-group@after:mv INT-group@after:cp TERM-group@after:cp none; do
  fresh_root "$root"
  run_row "make install under $fault" "$root" "$fault" bash -c 'make_in "$1" install' make_in "$root"
  expect "make install under $fault, then make uninstall, leaves the DESTDIR as it was" 'uninstalled_cleanly "$root"' \
    'cat "$work/uninstall.log"; find "$root"'
  check_ending "make install" "$fault"
done
for fault in INT-group@after:rm TERM-group@after:rmdir none; do
  fresh_root "$root"
  timeout --foreground 120 bash -c 'make_in "$1" install' make_in "$root" > "$work/install.log" 2>&1 ||
    { cat "$work/install.log"; exit 1; }
  run_row "make uninstall under $fault" "$root" "$fault" bash -c 'make_in "$1" uninstall' make_in "$root"
  expect "make uninstall under $fault keeps the record until it is done, and make uninstall again finishes" \
    '{ [ "$row_status" -ne 0 ] || [ ! -e "$install_record" ]; } && uninstalled_cleanly "$root"' \
    'cat "$work/uninstall.log"; find "$root"'
done

# A full disk and a read-only DESTDIR, for make install and for make
# uninstall.
if [ "$(id -u)" -eq 0 ] && mkdir -p "$work/disk" && mount -t tmpfs -o size=40k tmpfs "$work/disk" 2> /dev/null; then
  mounted+=("$work/disk")
  fresh_root "$work/disk"
  run_row "make install onto a full disk" "$work/disk" none bash -c 'make_in "$1" install' make_in "$work/disk"
  expect "make install onto a full disk fails with status 2 from make, naming the file and the reason" \
    '[ "$row_status" -eq 2 ] &&
     grep -q "^make install: cannot write $work/disk/opt/q/.*: No space left on device; " "$work/row.err"' \
    'cat "$work/row.err"'
  expect "after the install that failed, make uninstall removes all it wrote, the partial file included" \
    'uninstalled_cleanly "$work/disk"' 'cat "$work/uninstall.log"; find "$work/disk"'
  umount "$work/disk"
  mount -t tmpfs -o size=1m tmpfs "$work/disk"
  fresh_root "$work/disk"
  mount -o remount,ro "$work/disk"
  run_row "make install into a read-only DESTDIR" "$work/disk" none bash -c 'make_in "$1" install' make_in "$work/disk"
  expect "make install into a read-only DESTDIR fails, naming the folder and the reason" \
    '[ "$row_status" -eq 2 ] &&
     grep -q "^make install: cannot write $work/disk/opt.*: Read-only file system; " "$work/row.err"' \
    'cat "$work/row.err"'
  expect "and make uninstall then leaves the DESTDIR as it was" 'uninstalled_cleanly "$work/disk"' \
    'cat "$work/uninstall.log"'
  mount -o remount,rw "$work/disk"
  timeout --foreground 120 bash -c 'make_in "$1" install' make_in "$work/disk" > "$work/install.log" 2>&1 ||
    { cat "$work/install.log"; exit 1; }
  mount -o remount,ro "$work/disk"
  run_row "make uninstall on a read-only DESTDIR" "$work/disk" none bash -c 'make_in "$1" uninstall' make_in "$work/disk"
  expect "make uninstall on a read-only DESTDIR fails in one line naming what it could not remove, and keeps the record" \
    '[ "$row_status" -eq 2 ] && [ -f "$install_record" ] &&
     grep -qxF "make uninstall: could not remove $work/disk/opt/q/bin/quarzel: Read-only file system; the record $install_record is kept, and make uninstall again finishes" "$work/row.err"' \
    'cat "$work/row.err"'
  mount -o remount,rw "$work/disk"
  expect "once the DESTDIR can be written again, make uninstall finishes" 'uninstalled_cleanly "$work/disk"' \
    'cat "$work/uninstall.log"'
else
  echo "skipped: make install on a full disk and a read-only folder, which need root to mount a tmpfs"
fi

# make distcheck, stopped as Ctrl-C would stop it at several moments,
# whole, and with its TMPDIR on a full disk.
out="$work/out distcheck"
fresh_out "$out"
for fault in INT-group@2 TERM-group@8 INT-group@16 none; do
  run_row "make distcheck under $fault" "$out" "$fault" make -s --no-print-directory distcheck
  check_ending "make distcheck" "$fault"
done
if [ "$(id -u)" -eq 0 ] && mkdir -p "$work/tmp disk" && mount -t tmpfs -o size=64k tmpfs "$work/tmp disk" 2> /dev/null; then
  mounted+=("$work/tmp disk")
  temporary="$work/tmp disk/tmp"
  run_row "make distcheck with TMPDIR on a full disk" "$out" none make -s --no-print-directory distcheck
  check "make distcheck with TMPDIR on a full disk fails with status 2 from make" [ "$row_status" -eq 2 ]
  temporary=$work/tmp
fi

# Ctrl-C typed at a terminal reaches make distcheck and everything it
# runs, time limits included: it ends at once, leaving nothing.
mkdir -p "$work/pty tmp"
status=0
TMPDIR="$work/pty tmp" timeout --foreground 300 python3 -c '
import time
import pexpect
child = pexpect.spawn("make", ["-s", "--no-print-directory", "distcheck"], timeout=120, encoding="utf-8",
                      codec_errors="replace", maxread=65536)
time.sleep(8)
child.sendintr()
started = time.monotonic()
child.expect(pexpect.EOF, timeout=60)
child.close()
print(child.before[-4000:])
print(f"ended {time.monotonic() - started:.1f} s after Ctrl-C, status {child.exitstatus}, signal {child.signalstatus}")
' > "$work/pty.log" 2>&1 || status=$?
expect "Ctrl-C at a terminal stops make distcheck within a minute, with distcheck's one line, leaving nothing" \
  '[ "$status" -eq 0 ] && grep -q "distcheck: interrupted" "$work/pty.log" && [ -z "$(ls -A "$work/pty tmp")" ]' \
  'cat "$work/pty.log"; ls -la "$work/pty tmp"'

# Another user's runs after root's, in a checkout of that user's: root's
# make dist and make left root's files in dist/ and build/. The user's
# own make dist, make package and make install each fail in one line and
# leave root's release whole. And the other way round: root's make
# install after the user's make writes nothing into the build tree, and
# the user's make clean then works.
if [ "$(id -u)" -eq 0 ] && id nobody > /dev/null 2>&1; then
  chmod 711 "$work"
  shared=$work/shared
  mkdir -m 755 "$shared"
  git clone -q "$repo" "$shared/tree" 2> /dev/null || { mkdir -p "$shared/tree"; copy_source "$shared/tree"; }
  as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups env HOME="$shared")
  (cd "$shared/tree" && timeout --foreground 300 packaging/make_dist.py --out dist > /dev/null &&
     timeout --foreground 600 make -s --no-print-directory > /dev/null) 2>&1 || exit 1
  echo "the user's own notes" > "$shared/tree/dist/notes.txt"
  (cd "$shared/tree/dist" && sha256sum -- *.tar.gz > SHA256SUMS)
  find "$shared/tree" \( -path "$shared/tree/dist" -o -path "$shared/tree/build" \) -prune -o -exec chown -h nobody {} +
  cd "$shared/tree"
  run_row "make dist by another user after root's" "$shared/tree/dist" none "${as_user[@]}" make -s --no-print-directory dist
  expect "it fails in one line naming root's file" \
    '[ "$row_status" -ne 0 ] &&
     grep -qxF "make_dist.py: cannot remove $shared/tree/dist/SHA256SUMS, which goes before any file of the release there is replaced: Permission denied" "$work/row.err"' \
    'cat "$work/row.err"'
  run_row "make package by another user after root's" "$shared/tree/dist" none "${as_user[@]}" make -s --no-print-directory package
  check "it fails" [ "$row_status" -ne 0 ]
  fresh_root "$work/user root"
  chown -R nobody "$work/user root"
  run_row "make install by another user after root's make" "$work/user root" none \
    "${as_user[@]}" make -s --no-print-directory install "INSTALL_RECORD=$shared/record" "DESTDIR=$work/user root"
  expect "it fails, installing nothing" \
    '[ "$row_status" -ne 0 ] && [ "$(cd "$work/user root" && find . -mindepth 1)" = ./notes.txt ]' 'cat "$work/row.err"'
  cd "$repo"
  rm -rf "${shared:?}/tree/build" "${shared:?}/tree/dist"
  (cd "$shared/tree" && "${as_user[@]}" timeout --foreground 600 make -s --no-print-directory > /dev/null 2>&1) || exit 1
  fresh_root "$root"
  run_row "sudo make install after the user's make" "$root" none \
    bash -c 'cd "$1" && make -s --no-print-directory install INSTALL_RECORD="$2" DESTDIR="$3" PREFIX=/opt/q' \
    sudo "$shared/tree" "$install_record" "$root"
  expect "it installs, leaving no file of root's in the user's tree" \
    '[ "$row_status" -eq 0 ] && [ -x "$root/opt/q/bin/quarzel" ] && [ -z "$(find "$shared/tree" ! -user nobody)" ]' \
    'cat "$work/row.err"; find "$shared/tree" ! -user nobody'
  status=0
  (cd "$shared/tree" && "${as_user[@]}" timeout --foreground 120 make -s --no-print-directory clean) > "$work/clean.log" 2>&1 ||
    status=$?
  check "and the user's make clean then works" test "$status" -eq 0 -a ! -e "$shared/tree/build"
  expect "and make uninstall removes root's install" 'uninstalled_cleanly "$root"' 'cat "$work/uninstall.log"'
else
  echo "skipped: runs by another user after root's, which need root and the user nobody"
fi

summary
