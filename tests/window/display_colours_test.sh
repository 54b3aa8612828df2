#!/usr/bin/env bash
# The colours on the screen are the program's own at depth 16 as at 24: the
# window's pixels as its visual and colour map show them (what a screenshot of the root
# window does not see: it reads the pixels through the root's visual instead). At depth 16
# SDL prefers a direct-colour visual and fills its colour map with a ramp that shifts red
# and blue up by one step where the channels differ in width (5-6-5); a window manager
# installs that map, and black shows as (8,0,8).
#   - the game's black, greys (32 and 64), red and white, each rounded to the visual's
#     channels, shown as themselves (within that rounding);
#   - the kit demo's marker pixels in the window, shown as their colours.
# run on every present path
# run also on another SDL
source "$(dirname "$0")/lib.sh"

colours=(0,0,0 32,32,32 64,64,64 255,0,0 255,255,255)
# kit_demo's red, white and blue markers, and black beside one
pixels=(0,0=255,0,0 100,50=255,255,255 320,240=0,0,255 101,50=0,0,0)

look() { python3 "$(dirname "$0")/window_colours.py" "$@"; }

for depth in 16 24; do
  use_display "640x480x$depth"
  name=demo$depth
  "$KOTARUN_TEST_BIN/kit_demo" 110 >"$work/$name.out" 2>"$work/$name.err" &
  demo_pid=$!
  started_pids+=("$demo_pid")
  shown_or_ended() { grep -q '^ready$' "$work/$name.out" || has_ended "$demo_pid"; }
  wait_for 60 shown_or_ended || fail "depth $depth: the demo showed no frame within 60 s"
  has_ended "$demo_pid" && fail "depth $depth: the demo ended before its first frame"
  id=$(window_of "$demo_pid")
  visual=$(look "$id" class) || fail "depth $depth: cannot read window $id"
  look "$id" colours "${colours[@]}" >"$work/colours.txt" ||
    fail "depth $depth, $visual: colours shown wrong: $(grep WRONG "$work/colours.txt" | tr '\n' ';')"
  # The frame reaches the window after it is mapped: polled until the markers are there.
  markers_shown() { look "$id" pixels "${pixels[@]}" >"$work/pixels.txt"; }
  wait_for 30 markers_shown ||
    fail "depth $depth, $visual: pixels shown wrong: $(grep -v '^$' "$work/pixels.txt" | tr '\n' ';')"
  stop_demo
  echo "ok: depth $depth, $visual: colours and pixels shown as themselves${KOTARUN_PRESENT_PATH:+ ($KOTARUN_PRESENT_PATH asked for)}"
done
echo "PASS"
