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

fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.out "$work"/*.err; do
    if [ -s "$log" ]; then
      echo "--- $log" >&2
      tail -n 20 "$log" >&2
    fi
  done
  exit 1
}

# wall-clock milliseconds
now_ms() {
  local micro=${EPOCHREALTIME//[!0-9]/}
  echo $((10#$micro / 1000))
}

# wait_for SECONDS COMMAND...: runs the command until it succeeds, for at most SECONDS of
# wall-clock time (and at least once); its output is dropped.
wait_for() {
  local deadline=$(($(now_ms) + $1 * 1000))
  shift
  while :; do
    "$@" >/dev/null 2>&1 && return 0
    [ "$(now_ms)" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# True once process $1 has ended (gone, or a zombie not yet reaped).
has_ended() {
  local state
  { read -r _ _ state _ <"/proc/$1/stat"; } 2>/dev/null || return 0
  [ "$state" = Z ]
}

# wait_for_end PID SECONDS: waits for the process to end and sets ended_status to its exit
# status; fails when it goes on running.
ended_status=0
wait_for_end() {
  wait_for "$2" has_ended "$1" || fail "process $1 did not end within $2 s"
  ended_status=0
  wait "$1" || ended_status=$?
}

# start_demo NAME [SECONDS]: starts the kit demo, its output in $work/NAME.out and .err;
# sets demo_pid and waits for its first frame.
start_demo() {
  local name=$1 seconds=${2:-110}
  "$KOTARUN_TEST_BIN/kit_demo" "$seconds" >"$work/$name.out" 2>"$work/$name.err" &
  demo_pid=$!
  started_pids+=("$demo_pid")
  demo_ready() { grep -q '^ready$' "$work/$name.out" || has_ended "$demo_pid"; }
  wait_for 60 demo_ready || fail "the demo $name showed no frame within 60 s"
  has_ended "$demo_pid" && fail "the demo $name ended before its first frame"
  return 0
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

# pixel X Y: "r,g,b" of drawing-area pixel (X, Y) in the last screenshot
pixel() {
  local r g b
  read -r r g b < <(od -An -tu1 -j $((((wy + $2) * screen_width + wx + $1) * 3)) -N3 "$shot")
  echo "$r,$g,$b"
}
