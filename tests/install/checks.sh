# shellcheck shell=bash
# The install checks' reporting, sourced by each of them: a line a check,
# and a closing count.
#   pass NAME / fail NAME      say how a check went
#   check NAME COMMAND...      passes when the command succeeds
#   summary                    the closing line; fails if a check did
passed=0
failed=0
pass() { echo "ok: $1"; passed=$((passed + 1)); }
fail() { echo "FAILED: $1"; failed=$((failed + 1)); }
check() { local name=$1; shift; if "$@"; then pass "$name"; else fail "$name"; fi; }
summary() { echo "$passed passed, $failed failed"; [ "$failed" -eq 0 ]; }
