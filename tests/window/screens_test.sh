#!/usr/bin/env bash
# run on every present path
# run also on another SDL
# A display of two screens, the window on the first: the pointer on the second is over
# nothing of ours, wherever it lies there, and a press there is not ours.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/demo.sh"

use_display 1024x768x24 1024x768x24
start_demo demo
expect_asked_path "$work/demo.err"
id=$(window_of "$demo_pid")
read_origin "$id" || fail "window $id is gone"

begin_step
xdotool mousemove $((wx + 100)) $((wy + 100))
expect_mouse 100 100 0

# Over the place of the window's pixel (200, 150), but on the second screen.
begin_step
xdotool mousemove --screen 1 $((wx + 200)) $((wy + 150))
expect_mouse -32768 -32768 0
begin_step
xdotool mousedown 1
demo_passes
xdotool mousemove --screen 1 $((wx + 210)) $((wy + 150))
demo_passes
xdotool mouseup 1
demo_passes
if held_since_step; then fail "a press on the second screen was read as held: $(tail -n 3 "$work/demo.out")"; fi
awk -v from=$((mark + 1)) 'NR >= from && $1 == "mouse" && $2 != -32768 {bad = 1} END {exit bad}' "$work/demo.out" ||
  fail "the pointer on the second screen was read at $(tail -n 1 "$work/demo.out")"

# Back on the first screen, over the window: read there, and a press is ours. (A warp
# from one screen onto a window of another tells that window nothing; the next move does.)
begin_step
xdotool mousemove --screen 0 $((wx + 290)) $((wy + 200))
xdotool mousemove $((wx + 300)) $((wy + 200))
expect_mouse 300 200 0
begin_step
xdotool mousedown 1
expect_mouse 300 200 1
begin_step
xdotool mouseup 1
expect_mouse 300 200 0
echo "PASS"
