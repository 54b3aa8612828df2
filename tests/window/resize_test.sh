#!/usr/bin/env bash
# A window resized from outside (as a window manager's tiling, maximising or fullscreen
# does, whatever the size hints say) keeps showing the frame, 1:1, centred in a larger
# window with black margins and at the top-left of a smaller one, and the pointer is read
# through the same placement:
#   1. the kit demo's marker pixels land where the rule puts them, for a table of sizes,
#      the margins are black, and the pointer over a spot reads as that spot;
#   2. the game, resized to 641 x 480 and back (which once froze its picture) and then to
#      900 x 700, keeps drawing: the hover fill follows the cursor, and a click on "説明"
#      where it is drawn leads to the help screen.
# run on every present path
# run also on another SDL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/demo.sh"

black="0,0,0"
why="$work/why.txt"

# place W H: sets px and py to where the frame's top-left lies in a W x H window.
place() {
  px=$((($1 > 640) ? ($1 - 640) / 2 : 0))
  py=$((($2 > 480) ? ($2 - 480) / 2 : 0))
}

# resize ID W H: the window, its top-left at the screen's, made W x H; waits until the
# server reports that size.
resize() {
  local id=$1 width=$2 height=$3
  xdotool windowsize "$id" "$width" "$height"
  sized() { xwininfo -id "$id" | grep -q "Width: $width\$" && xwininfo -id "$id" | grep -q "Height: $height\$"; }
  wait_for 10 sized || fail "window $id did not become $width x $height"
  read_origin "$id" || fail "window $id is gone"
}

# ---- 1: the demo's markers for a table of sizes ------------------------------------------

start_demo demo
expect_asked_path "$work/demo.err"
demo_window=$(window_of "$demo_pid")
xdotool windowmove "$demo_window" 0 0  # room for the largest size on the 1024 x 768 screen

# x y colour, as kit_demo draws them
markers=("0 0 255,0,0" "639 479 0,255,0" "320 240 0,0,255" "100 50 255,255,255" "639 0 255,255,0")

# shows_frame W H: the last screenshot has the markers in place and black margins.
shows_frame() {
  local width=$1 height=$2 m x y colour got spot
  take_shot || { echo "no screenshot" >"$why"; return 1; }
  place "$width" "$height"
  for m in "${markers[@]}"; do
    read -r x y colour <<<"$m"
    ((px + x < width && py + y < height)) || continue  # cut off by a smaller window
    got=$(pixel $((px + x)) $((py + y)))
    [ "$got" = "$colour" ] || { echo "marker ($x, $y) at ($((px + x)), $((py + y))): $got, not $colour" >"$why"; return 1; }
  done
  # the window's corners, and the pixels just outside the frame's edges, where the window has them
  for spot in "0 0" "$((width - 1)) $((height - 1))" "$((px - 1)) $py" "$((px + 640)) $((py + 479))" \
      "$px $((py - 1))" "$((px + 639)) $((py + 480))"; do
    read -r x y <<<"$spot"
    ((x >= 0 && y >= 0 && x < width && y < height)) || continue
    ((x >= px && x < px + 640 && y >= py && y < py + 480)) && continue  # in the frame
    got=$(pixel "$x" "$y")
    [ "$got" = "$black" ] || { echo "margin ($x, $y): $got, not black" >"$why"; return 1; }
  done
}

sizes=("641 480" "900 700" "640 480" "643 483" "600 400" "1000 500")
for size in "${sizes[@]}"; do
  read -r width height <<<"$size"
  resize "$demo_window" "$width" "$height"
  wait_for 30 shows_frame "$width" "$height" || fail "$width x $height: $(cat "$why")"
  place "$width" "$height"
  # Two spots of the frame, so that each size brings a report of its own.
  for spot in "10 20" "$((width > 640 ? 600 : 300)) $((height > 480 ? 400 : 200))"; do
    read -r x y <<<"$spot"
    begin_step
    xdotool mousemove $((wx + px + x)) $((wy + py + y))
    wait_for 30 reported "$x" "$y" 0 || fail "$width x $height: the pointer at frame ($x, $y) was not read there"
  done
  echo "ok: $width x $height shows the frame at ($px, $py), margins black, the pointer read through it"
done
stop_demo

# ---- 2: the game ------------------------------------------------------------------------

install_game
start_game game
expect_asked_path "$work/game.err"
xdotool windowmove "$window" 0 0
# in_place W H: the game's window made W x H; the drawing area read where it is placed.
in_place() {
  resize "$window" "$1" "$2"
  place "$1" "$2"
  frame_x=$px
  frame_y=$py
}

in_place 640 480
wait_for 60 on_title || fail "the game showed no title"
in_place 641 480
in_place 640 480
# The picture still changes: the cursor over "開始" fills it.
xdotool mousemove $((wx + 320)) $((wy + 312))
wait_for 20 filled 252 294 || fail "after 641 x 480 and back, \"開始\" under the cursor is $(pixel 252 294)"
echo "ok: resized to 641 x 480 and back, the game keeps drawing"

in_place 900 700
wait_for 30 on_title || fail "900 x 700: no title at ($px, $py)"
for spot in "-130 -110" "769 589" "-1 240" "640 240"; do
  read -r x y <<<"$spot"
  [ "$(pixel "$x" "$y")" = "$black" ] || fail "900 x 700: margin at frame ($x, $y) is $(pixel "$x" "$y")"
done
# "説明" [49, 288, 196, 336]; on the help screen (122, 312) is outside "戻る".
click 122 312 55 294 on_help "\"説明\" in a 900 x 700 window"
echo "ok: 900 x 700: the title centred, margins black, \"説明\" clicked where it is drawn"
echo "PASS"
