#!/usr/bin/env bash
# run on every present path
# run also on another SDL
# The cursor is read in drawing-area pixels, unclamped outside the window; the left button
# is bit 0, and its release counts also outside the window.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/demo.sh"

start_demo demo
expect_asked_path "$work/demo.err"
id=$(window_of "$demo_pid")
read_origin "$id" || fail "window $id is gone"

positions=("10 20" "0 0" "639 479" "-50 -30" "700 500" "-192 300")
for p in "${positions[@]}"; do
  read -r x y <<<"$p"
  begin_step
  xdotool mousemove $((wx + x)) $((wy + y))
  expect_mouse "$x" "$y" 0
done

# Press inside, move out while held, release outside: the release is seen.
begin_step
xdotool mousemove $((wx + 200)) $((wy + 100))
expect_mouse 200 100 0
begin_step
xdotool mousedown 1
expect_mouse 200 100 1
begin_step
xdotool mousemove $((wx + 800)) $((wy + 100))
expect_mouse 800 100 1
begin_step
xdotool mouseup 1
expect_mouse 800 100 0

# Taps: press and release back to back, between two frames. Each reads held, then up.
tapped() {
  awk -v from=$((mark + 1)) -v held="mouse $1 $2 1" -v up="mouse $1 $2 0" \
    'NR >= from && $0 == held {seen = 1} seen && $0 == up {released = 1} END {exit !released}' "$work/demo.out"
}
begin_step
xdotool mousemove $((wx + 400)) $((wy + 200))
expect_mouse 400 200 0
for tap in 1 2 3 4 5 6 7 8 9 10; do
  begin_step
  xdotool click 1
  wait_for 30 tapped 400 200 || fail "tap $tap was never read as held, then up"
done

# The right button is not the left one.
begin_step
xdotool mousemove $((wx + 300)) $((wy + 300))
expect_mouse 300 300 0
begin_step
xdotool mousedown 3
expect_mouse 300 300 2
begin_step
xdotool mouseup 3
expect_mouse 300 300 0
echo "mouse ok at window origin $wx,$wy"
