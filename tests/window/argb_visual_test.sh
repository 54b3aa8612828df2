#!/usr/bin/env bash
# On a 32-bit visual (one with alpha, as a compositor offers; SDL_VIDEO_X11_VISUALID names
# it here) the game's window is opaque: a window made larger than the frame has its
# margins painted opaque black (0xff000000 with the alpha bits), as is the frame's own
# black; a transparent margin would show the desktop through under a compositor.
# run on every present path
# run also on another SDL
source "$(dirname "$0")/lib.sh"

# The first true-colour visual of depth 32 on the first screen. (awk reads all of it: an
# early exit would break xdpyinfo's pipe, and the script would end there.)
SDL_VIDEO_X11_VISUALID=$(xdpyinfo | awk '
  /^screen #1/ {done = 1}
  /visual id:/ {id = $3}
  /class:/ {class = $2}
  /depth:/ && $2 == 32 && class == "TrueColor" && !done {print id; done = 1}')
[ -n "$SDL_VIDEO_X11_VISUALID" ] || fail "display $DISPLAY offers no 32-bit true-colour visual"
export SDL_VIDEO_X11_VISUALID

install_game
start_game game
expect_asked_path "$work/game.err"
xdotool windowmove "$window" 0 0
xdotool windowsize "$window" 800 600
sized() { xwininfo -id "$window" | grep -q "Width: 800\$" && xwininfo -id "$window" | grep -q "Height: 600\$"; }
wait_for 10 sized || fail "the window did not become 800 x 600"
depth=$(xwininfo -id "$window" | awk '/Depth:/ {print $2}')
[ "$depth" = 32 ] || fail "the window has depth $depth, not 32: SDL took no 32-bit visual"

# Window pixels: margin corners, beside the frame (which lies at (80, 60)), and the
# frame's own black (its top-left corner).
spots=(0,0 799,599 79,300 720,300 400,59 400,540 80,60)
raw_values() { python3 "$(dirname "$0")/window_colours.py" "$window" raw "${spots[@]}" >"$work/raw.txt"; }
opaque() {
  raw_values || return 1
  ! grep -qv '^ff000000$' "$work/raw.txt"
}
# The window repaints once it has heard of its new size: polled.
wait_for 30 opaque || fail "pixels at ${spots[*]} are $(tr '\n' ' ' <"$work/raw.txt"), not all opaque black ff000000"
echo "ok: a 32-bit visual: margins and the frame's black opaque${KOTARUN_PRESENT_PATH:+ ($KOTARUN_PRESENT_PATH asked for)}"
echo "PASS"
