#!/usr/bin/env bash
# Without a display the kit does not start: -1 (exit status 255) and one line on stderr.
source "$(dirname "$0")/lib.sh"

status=0
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= timeout 60 "$KOTARUN_TEST_BIN/kit_demo" 5 \
  >"$work/demo.out" 2>"$work/demo.err" || status=$?
[ "$status" -eq 255 ] || fail "ended with $status, not 255"
[ "$(wc -l <"$work/demo.err")" -eq 1 ] || fail "stderr is not one line"
[ ! -s "$work/demo.out" ] || fail "a frame was shown"
echo "no display: $(cat "$work/demo.err")"
