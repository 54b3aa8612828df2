#!/usr/bin/env bash
# A second copy ends at once with -1 and one line on stderr while the first runs; the lock
# goes with the first copy, also when it is killed.
source "$(dirname "$0")/lib.sh"

start_demo first
window_of "$demo_pid" >/dev/null
first=$demo_pid

status=0
timeout 60 "$KOTARUN_TEST_BIN/kit_demo" 30 >"$work/second.out" 2>"$work/second.err" || status=$?
[ "$status" -eq 255 ] || fail "second copy ended with $status, not 255"
[ "$(wc -l <"$work/second.err")" -eq 1 ] || fail "second copy's stderr is not one line"
[ ! -s "$work/second.out" ] || fail "second copy showed a frame"
xwininfo -root -children >"$work/windows.txt"
windows=$(grep -c '"コタルン 1.0.1"' "$work/windows.txt" || true)
[ "$windows" -eq 1 ] || fail "$windows windows with the caption, not 1"

# A crash leaves no stale lock behind.
kill -9 "$first"
wait_for_end "$first" 30
start_demo third
window_of "$demo_pid" >/dev/null
echo "single instance ok: $(cat "$work/second.err")"
