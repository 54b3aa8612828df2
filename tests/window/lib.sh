# shellcheck shell=bash
# Shared by the window tests (sourced, not a test itself). Runs on a display of its own
# (with-xvfb); KOTARUN_TEST_BIN is the folder of the helper programs.
#
# Nothing here waits a fixed time for something to happen: every wait polls its condition
# up to a bound in wall-clock seconds, since a busy machine may draw a frame, take a
# screenshot or start a program many times slower than a quiet one.
set -euo pipefail

: "${DISPLAY:?run under with-xvfb}"

# shellcheck source=tests/window/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

work=$(mktemp -d)
started_pids=()
displays=()
cleanup() {
  for pid in "${started_pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  for pid in "${displays[@]}"; do stop_xvfb "$pid"; done
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=tests/window/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

# start_demo NAME [SECONDS]: starts the kit demo, its output in $work/NAME.out and .err;
# sets demo_pid and waits for its first frame. By default it runs for as long as CTest
# lets a window test run (300 s), which a loaded machine can stretch a test close to; the
# test's end stops it sooner.
start_demo() {
  local name=$1 seconds=${2:-290}
  "$KOTARUN_TEST_BIN/kit_demo" "$seconds" >"$work/$name.out" 2>"$work/$name.err" &
  demo_pid=$!
  started_pids+=("$demo_pid")
  demo_ready() { grep -q '^ready$' "$work/$name.out" || has_ended "$demo_pid"; }
  wait_for 60 demo_ready || fail "the demo $name showed no frame within 60 s"
  has_ended "$demo_pid" && fail "the demo $name ended before its first frame"
  return 0
}

# stop_demo: ends the demo started last and waits until it has gone: its single-instance
# lock goes with it, and the next program to start may find it still held before then.
stop_demo() {
  kill "$demo_pid" 2>/dev/null || true
  wait_for_end "$demo_pid" 30
}

# window_of PID: prints the X window of the process once it is mapped. (A program may
# replace its first window while it starts: ask only once it has presented a frame.)
window_of() {
  local id=""
  found() { id=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | awk 'NR == 1') && [ -n "$id" ]; }
  wait_for 30 found "$1" || fail "no window for process $1"
  echo "$id"
}

# read_origin ID: sets wx and wy to the window's top-left on the screen; false when the
# window is gone.
read_origin() {
  local x y
  [ -n "$1" ] || return 1  # without an id, xwininfo would wait for a click
  read -r x y < <(xwininfo -id "$1" 2>/dev/null |
    awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}')
  [[ "$x" =~ ^-?[0-9]+$ && "$y" =~ ^-?[0-9]+$ ]] || return 1
  wx=$x
  wy=$y
}

# CTest runs some tests once per present path, with KOTARUN_PRESENT_PATH set.
# expect_asked_path ERRFILE: fails when the program's stderr says that the path asked for
# could not open (it then chose another one, which this run did not mean to test).
expect_asked_path() {
  [ -n "${KOTARUN_PRESENT_PATH:-}" ] || return 0
  if grep -q 'present path' "$1"; then
    fail "the present path $KOTARUN_PRESENT_PATH did not open: $(grep 'present path' "$1")"
  fi
}

# ---- screenshots ------------------------------------------------------------------------

# Screenshots of the root window, as raw 8-bit RGB: whatever way a program brings its
# frames to its window, they end up there. Pixels are read at drawing-area positions of
# the window whose top-left is at (wx, wy).
shot="$work/shot.rgb"
wx=0
wy=0
# read_screen_size: sets screen_width and screen_height to those of the first screen.
read_screen_size() {
  read -r screen_width screen_height < <(xdpyinfo | awk '/dimensions:/ && !seen {split($2, size, "x"); w = size[1]; h = size[2]; seen = 1} END {print w, h}')
  [ -n "$screen_height" ] || fail "cannot read the size of display $DISPLAY"
}
read_screen_size

# use_display SCREEN...: from here on, the test runs on a new private display with one
# screen per SCREEN (WxHxD, such as 640x480x30); it is stopped when the test ends.
use_display() {
  local dir
  dir=$(mktemp -d "$work/display.XXXXXX")
  start_xvfb "$dir" "$@" || fail "no display with screens $*"
  displays+=("$xvfb_pid")
  DISPLAY=$xvfb_display
  export DISPLAY
  read_screen_size
}

take_shot() { import -window root -depth 8 "rgb:$shot" 2>/dev/null; }

# Where the drawing area lies in the window: at its top-left, unless a test has made the
# window larger (the frame is then shown centred in it).
frame_x=0
frame_y=0

# pixel X Y: "r,g,b" of drawing-area pixel (X, Y) in the last screenshot
pixel() {
  local r g b
  read -r r g b < <(od -An -tu1 -j $((((wy + frame_y + $2) * screen_width + wx + frame_x + $1) * 3)) -N3 "$shot")
  echo "$r,$g,$b"
}

# ---- the game: $KOTARUN in a real window ------------------------------------------------

# install_game: the program in a folder of its own ($work/game) with its sounds, so the
# ranking file it may write stays out of the build tree; start_game starts it from
# another folder ($work/elsewhere).
install_game() {
  : "${KOTARUN:?KOTARUN must name the program}"
  mkdir -p "$work/game" "$work/elsewhere"
  cp "$KOTARUN" "$work/game/kotarun"
  if [ -d "$(dirname "$KOTARUN")/sounds" ]; then
    cp -r "$(dirname "$KOTARUN")/sounds" "$work/game/sounds"
  fi
}

game_pid=""
window=""
# start_game NAME: starts the program, its output in $work/NAME.out and .err, and waits
# until its window shows the title at rest; sets game_pid, window and the window's origin.
# The window is looked up anew while waiting: a program may replace its first window
# while it starts.
start_game() {
  local name=$1 geometry
  (cd "$work/elsewhere" && exec "$work/game/kotarun") >"$work/$name.out" 2>"$work/$name.err" &
  game_pid=$!
  started_pids+=("$game_pid")
  title_or_end() {
    has_ended "$game_pid" && return 0
    window=$(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | awk 'NR == 1')
    [ -n "$window" ] && read_origin "$window" && on_title_at_rest
  }
  wait_for 60 title_or_end ||
    fail "$name: no window showed the title at rest within 60 s (title rows: ${title_at_rest:-none seen})"
  if has_ended "$game_pid"; then
    wait "$game_pid" || true
    fail "$name: the program ended before it showed the title"
  fi
  geometry=$(xwininfo -id "$window") || fail "$name: window $window is gone"
  if ! grep -q 'Width: 640$' <<<"$geometry" || ! grep -q 'Height: 480$' <<<"$geometry"; then
    fail "$name: the window is not 640 x 480: $(grep -E 'Width|Height' <<<"$geometry")"
  fi
}

# expect_exit STATUS WHAT: the program ends, with that exit status.
expect_exit() {
  wait_for_end "$game_pid" 30
  [ "$ended_status" -eq "$1" ] || fail "$2: exit status $ended_status, expected $1"
  echo "ok: $2 ends the program with $1"
}

game_ended() { has_ended "$game_pid"; }

# hover X Y FILL_X FILL_Y WHAT: the cursor goes to (X, Y) and stays until the item under
# it shows its hover fill at (FILL_X, FILL_Y): a frame has read it there, and the screen
# takes clicks.
hover() {
  xdotool mousemove $((wx + frame_x + $1)) $((wy + frame_y + $2))
  wait_for 20 filled "$3" "$4" || fail "$5: ($3, $4) under the cursor is $(pixel "$3" "$4"), not the hover fill"
}

# game_passes: waits until the game's loop has taken the events sent so far from its
# queue and read the pointer after them (see xclient.py), or until the game has ended.
game_passes() {
  python3 "$(dirname "${BASH_SOURCE[0]}")/xclient.py" ping "$window" 3 30 2>"$work/ping.err" ||
    wait_for 10 game_ended || fail "the game's loop did not answer (window $window)"
}

# The bright box of the title's band (drawing-area x 100 to 539, y 0 to 239) in the last
# screenshot as "top bottom", or "none" when the band is black.
title_box() {
  local box
  box=$(convert -size "${screen_width}x$screen_height" -depth 8 "rgb:$shot" \
    -crop "440x240+$((wx + frame_x + 100))+$((wy + frame_y))" +repage \
    -colorspace gray -threshold 50% -format '%@' info: 2>/dev/null || true)
  # %@ gives WxH+X+Y of the non-black area; an all-black band trims to nothing.
  if [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -gt 1 ]; then
    echo "${BASH_REMATCH[4]} $((BASH_REMATCH[4] + BASH_REMATCH[2] - 1))"
  else
    echo none
  fi
}

# Screens told apart by an outline that only one of them draws at full brightness: the
# title's "記録" item has its right edge at x 589 (y 288 to 335); the help screen's "戻る"
# its left edge at x 240 (y 405 to 450) and its bottom edge at y 450, where the ranking
# screen's "戻る" (y 395 to 442) leaves black.
white="255,255,255"
grey="64,64,64"
on_title() { take_shot && [ "$(pixel 589 310)" = "$white" ] && [ "$(pixel 240 428)" != "$white" ]; }
on_help() {
  take_shot && [ "$(pixel 240 428)" = "$white" ] && [ "$(pixel 300 450)" = "$white" ] &&
    [ "$(pixel 589 310)" != "$white" ]
}
# ... and at rest: the title's text in its place between rows 80 and 159.
title_at_rest=""
on_title_at_rest() {
  local top bottom
  on_title || return 1
  title_at_rest=$(title_box)
  read -r top bottom <<<"$title_at_rest"
  [ "$top" != none ] && [ "$top" -ge 80 ] && [ "$bottom" -lt 160 ]
}

# filled X Y: the screen shows the hover fill at (X, Y)
filled() { take_shot && [ "$(pixel "$1" "$2")" = "$grey" ]; }

# click X Y FILL_X FILL_Y OUTCOME WHAT: a left click at (X, Y), and its outcome, a
# command, awaited. The cursor goes there first, and the press waits until the item
# under it shows its hover fill at (FILL_X, FILL_Y): a frame has then read the cursor
# there. A frame must also read the held button, and a busy machine may draw frames far
# apart: a click that takes no effect is made again, held longer. Each click point lies
# where a further click does nothing on the screen that the first one leads to.
click() {
  local x=$1 y=$2 fill_x=$3 fill_y=$4 outcome=$5 what=$6 hold
  for hold in 0.2 0.6 1.5; do
    xdotool mousemove $((wx + frame_x + x)) $((wy + frame_y + y))
    if ! wait_for 20 filled "$fill_x" "$fill_y"; then
      "$outcome" && return 0  # an earlier click took effect after all
      fail "$what: ($fill_x, $fill_y) under the cursor is $(pixel "$fill_x" "$fill_y"), not the hover fill"
    fi
    xdotool mousedown 1
    sleep "$hold"  # how long the button is held; the outcome is polled for below
    xdotool mouseup 1
    if wait_for 15 "$outcome"; then
      [ "$hold" = 0.2 ] || echo "note: $what needed a press held $hold s"
      return 0
    fi
  done
  fail "$what: no effect after three clicks"
}

# send_delete_window ID: the message a window manager's close button sends
# (WM_PROTOCOLS / WM_DELETE_WINDOW).
send_delete_window() { python3 "$(dirname "${BASH_SOURCE[0]}")/xclient.py" close "$1"; }
