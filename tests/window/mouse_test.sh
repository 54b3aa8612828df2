#!/usr/bin/env bash
# The cursor is read in drawing-area pixels, unclamped outside the window; the left button
# is bit 0, and its release counts also outside the window.
source "$(dirname "$0")/lib.sh"

start_demo demo
id=$(window_of "$demo_pid")
read -r wx wy < <(window_origin "$id")

# expect_mouse X Y BUTTONS: the demo reports that state within a few seconds
expect_mouse() {
  wait_for 10 grep -qx "mouse $1 $2 $3" "$work/demo.out" || fail "never saw mouse $1 $2 $3"
}

positions=("10 20" "0 0" "639 479" "-50 -30" "700 500" "-192 300")
for p in "${positions[@]}"; do
  read -r x y <<<"$p"
  xdotool mousemove $((wx + x)) $((wy + y))
  expect_mouse "$x" "$y" 0
done

# Press inside, hold, move out, release outside: the release is seen.
xdotool mousemove $((wx + 200)) $((wy + 100))
expect_mouse 200 100 0
xdotool mousedown 1
sleep 0.1
expect_mouse 200 100 1
xdotool mousemove $((wx + 800)) $((wy + 100))
expect_mouse 800 100 1
sleep 0.1
xdotool mouseup 1
expect_mouse 800 100 0

# The right button is not the left one.
xdotool mousemove $((wx + 300)) $((wy + 300))
xdotool mousedown 3
sleep 0.1
expect_mouse 300 300 2
xdotool mouseup 3
expect_mouse 300 300 0
echo "mouse ok at window origin $wx,$wy"
