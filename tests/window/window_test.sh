#!/usr/bin/env bash
# The window: caption, size that cannot change, icon, and a clean end when closed.
source "$(dirname "$0")/lib.sh"

start_demo demo
id=$(window_of "$demo_pid")

name=$(xdotool getwindowname "$id")
[ "$name" = "コタルン 1.0.1" ] || fail "caption is '$name'"
xprop -id "$id" _NET_WM_NAME | grep -qF '"コタルン 1.0.1"' || fail "_NET_WM_NAME is not the caption"

info=$(xwininfo -id "$id")
grep -q 'Width: 640$' <<<"$info" || fail "width: $(grep Width <<<"$info")"
grep -q 'Height: 480$' <<<"$info" || fail "height: $(grep Height <<<"$info")"
hints=$(xprop -id "$id" WM_NORMAL_HINTS)
grep -q 'minimum size: 640 by 480' <<<"$hints" || fail "resizable: $hints"
grep -q 'maximum size: 640 by 480' <<<"$hints" || fail "resizable: $hints"

xprop -id "$id" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "no 32-pixel icon on the window"

# Closing (the signal the desktop sends on log-out arrives as a quit event) ends the
# loop and the program with 0.
kill -TERM "$demo_pid"
status=0
wait "$demo_pid" || status=$?
[ "$status" -eq 0 ] || fail "closed demo ended with $status"
grep -q '^ended$' "$work/demo.out" || fail "the demo did not leave its loop"
echo "window: caption, size, icon and close ok"
