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
source "$(dirname "$0")/lib.sh"

: "${KOTARUN:?KOTARUN must name the program}"

white="255,255,255"
grey="64,64,64"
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

# The demo's reports of the pointer since the step began (see mouse_test.sh).
mark=0
begin_step() { mark=$(wc -l <"$work/demo.out"); }
reported() {
  awk -v from=$((mark + 1)) -v line="mouse $1 $2 0" 'NR >= from && $0 == line {seen = 1} END {exit !seen}' \
    "$work/demo.out"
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
    wait_for 30 reported "$x" "$y" || fail "$width x $height: the pointer at frame ($x, $y) was not read there"
  done
  echo "ok: $width x $height shows the frame at ($px, $py), margins black, the pointer read through it"
done
kill "$demo_pid"

# ---- 2: the game ------------------------------------------------------------------------

mkdir -p "$work/game" "$work/elsewhere"
cp "$KOTARUN" "$work/game/kotarun"
if [ -d "$(dirname "$KOTARUN")/sounds" ]; then
  cp -r "$(dirname "$KOTARUN")/sounds" "$work/game/sounds"
fi
(cd "$work/elsewhere" && exec "$work/game/kotarun") >"$work/game.out" 2>"$work/game.err" &
game_pid=$!
started_pids+=("$game_pid")
game_window=$(window_of "$game_pid")
expect_asked_path "$work/game.err"
xdotool windowmove "$game_window" 0 0

# Screens told apart as title_test.sh does, at the frame's place (px, py) in the window.
frame_pixel() { pixel $((px + $1)) $((py + $2)); }
on_title() { take_shot && [ "$(frame_pixel 589 310)" = "$white" ] && [ "$(frame_pixel 240 428)" != "$white" ]; }
on_help() { take_shot && [ "$(frame_pixel 240 428)" = "$white" ] && [ "$(frame_pixel 589 310)" != "$white" ]; }
filled() { take_shot && [ "$(frame_pixel "$1" "$2")" = "$grey" ]; }

# click X Y FILL_X FILL_Y OUTCOME WHAT: as in title_test.sh, at frame positions: the
# press waits for the hover fill (a frame has read the cursor there), and a click without
# effect is made again, held longer.
click() {
  local x=$1 y=$2 fill_x=$3 fill_y=$4 outcome=$5 what=$6 hold
  for hold in 0.2 0.6 1.5; do
    xdotool mousemove $((wx + px + x)) $((wy + py + y))
    if ! wait_for 20 filled "$fill_x" "$fill_y"; then
      "$outcome" && return 0
      fail "$what: ($fill_x, $fill_y) under the cursor is $(frame_pixel "$fill_x" "$fill_y"), not the hover fill"
    fi
    xdotool mousedown 1
    sleep "$hold"  # how long the button is held; the outcome is polled for below
    xdotool mouseup 1
    wait_for 15 "$outcome" && return 0
  done
  fail "$what: no effect after three clicks"
}

resize "$game_window" 640 480
place 640 480
wait_for 60 on_title || fail "the game showed no title"
resize "$game_window" 641 480
resize "$game_window" 640 480
# The picture still changes: the cursor over "開始" fills it.
xdotool mousemove $((wx + 320)) $((wy + 312))
wait_for 20 filled 252 294 || fail "after 641 x 480 and back, \"開始\" under the cursor is $(frame_pixel 252 294)"
echo "ok: resized to 641 x 480 and back, the game keeps drawing"

resize "$game_window" 900 700
place 900 700
wait_for 30 on_title || fail "900 x 700: no title at ($px, $py)"
for spot in "-130 -110" "769 589" "-1 240" "640 240"; do
  read -r x y <<<"$spot"
  [ "$(frame_pixel "$x" "$y")" = "$black" ] || fail "900 x 700: margin at frame ($x, $y) is $(frame_pixel "$x" "$y")"
done
# "説明" [49, 288, 196, 336]; on the help screen (122, 312) is outside "戻る".
click 122 312 55 294 on_help "\"説明\" in a 900 x 700 window"
echo "ok: 900 x 700: the title centred, margins black, \"説明\" clicked where it is drawn"
echo "PASS"
