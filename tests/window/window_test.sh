#!/usr/bin/env bash
# The window: caption (also in WM_NAME), size that cannot change, icon, and a clean end
# when closed.
# run on every present path
# run also on another SDL
source "$(dirname "$0")/lib.sh"

start_demo demo
expect_asked_path "$work/demo.err"
id=$(window_of "$demo_pid")

# The properties are set before the first frame, but the server may serve this test's
# queries before the demo's last requests: each is read until it holds, within a bound.
why="$work/why.txt"
expect_property() {
  local what=$1 check=$2
  wait_for 10 "$check" || fail "$what: $(cat "$why")"
}

caption_is_set() {
  local name
  name=$(xdotool getwindowname "$id")
  echo "caption is '$name'" >"$why"
  [ "$name" = "コタルン 1.0.1" ] || return 1
  xprop -id "$id" _NET_WM_NAME >"$why"
  grep -qF '"コタルン 1.0.1"' "$why" || return 1
  # Read by programs that know only WM_NAME (twm, ...): text they decode, not UTF-8
  # bytes typed STRING, which they would show as Latin-1.
  LC_ALL=C.UTF-8 xprop -id "$id" WM_NAME >"$why"
  grep -qxF 'WM_NAME(COMPOUND_TEXT) = "コタルン 1.0.1"' "$why"
}
expect_property "caption" caption_is_set

size_is_fixed() {
  local info hints
  info=$(xwininfo -id "$id")
  hints=$(xprop -id "$id" WM_NORMAL_HINTS)
  printf '%s\n%s\n' "$(grep -E 'Width|Height' <<<"$info")" "$hints" >"$why"
  grep -q 'Width: 640$' <<<"$info" && grep -q 'Height: 480$' <<<"$info" &&
    grep -q 'minimum size: 640 by 480' <<<"$hints" && grep -q 'maximum size: 640 by 480' <<<"$hints"
}
expect_property "size" size_is_fixed

icon_is_set() {
  xprop -id "$id" _NET_WM_ICON >"$why"
  grep -q 'Icon (32 x 32)' "$why" || { echo "no 32-pixel icon on the window" >"$why"; return 1; }
}
expect_property "icon" icon_is_set

# Closing (the signal the desktop sends on log-out arrives as a quit event) ends the
# loop and the program with 0.
kill -TERM "$demo_pid"
wait_for_end "$demo_pid" 30
[ "$ended_status" -eq 0 ] || fail "closed demo ended with $ended_status"
grep -q '^ended$' "$work/demo.out" || fail "the demo did not leave its loop"
echo "window: caption, size, icon and close ok"
