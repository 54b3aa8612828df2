#!/usr/bin/env bash
# The title and help screens in a real window ($KOTARUN the program):
#   1. started from another folder, the program makes its own folder current;
#   2. the title comes to rest in its place, the menu under it;
#   3. the cursor over "開始" fills that item dark grey (64, 64, 64);
#   4. "説明" leads to the help screen and its "戻る" back to the title;
#   5. a second copy started while one runs ends at once with -1 (exit status 255);
#   6. "終了" ends the program with exit code 0;
#   7. closing the window (WM_DELETE_WINDOW, as a window manager's close button sends
#      it) ends the program with exit code 0.
# How the title slides in, frame by frame, is checked on the recording kit
# (tests/game/title_test.cpp): screenshots cannot keep up with a one-second animation on
# a busy machine. Positions are drawing-area pixels of the 640 x 480 window.
# run on every present path
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/present_path.sh"

: "${KOTARUN:?KOTARUN must name the program}"

# A failed check after which the remaining steps still make sense.
failures=0
failed_check() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The program in a folder of its own with its sounds, so the ranking file it may write
# stays out of the build tree; it is started from a different folder.
mkdir -p "$work/game" "$work/elsewhere"
cp "$KOTARUN" "$work/game/kotarun"
if [ -d "$(dirname "$KOTARUN")/sounds" ]; then
  cp -r "$(dirname "$KOTARUN")/sounds" "$work/game/sounds"
fi

# ---- helpers -----------------------------------------------------------------------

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

# The bright box of the title's band (drawing-area x 100 to 539, y 0 to 239) in the last
# screenshot as "top bottom", or "none" when the band is black.
title_box() {
  local box
  box=$(convert -size "${screen_width}x$screen_height" -depth 8 "rgb:$shot" \
    -crop "440x240+$((wx + 100))+$wy" +repage \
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
# its left edge at x 240 (y 405 to 450).
white="255,255,255"
grey="64,64,64"
on_title() { take_shot && [ "$(pixel 589 310)" = "$white" ] && [ "$(pixel 240 428)" != "$white" ]; }
on_help() { take_shot && [ "$(pixel 240 428)" = "$white" ] && [ "$(pixel 589 310)" != "$white" ]; }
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
    xdotool mousemove $((wx + x)) $((wy + y))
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

# ---- 1 and 2: start-up, the title at rest -------------------------------------------

start_game first
expect_asked_path "$work/first.err"
[ "$(readlink "/proc/$game_pid/cwd")" = "$work/game" ] ||
  fail "current folder is $(readlink "/proc/$game_pid/cwd"), not the program's own"
echo "ok: the program's folder is current"
echo "ok: the title rests in rows ${title_at_rest/ / to } above the menu"

# ---- 3: hovering "開始" ------------------------------------------------------------

# Inside [246, 288, 393, 336], away from the outline and the centred label. The cursor
# only moves here: no button event comes with it. Before it comes, nothing is filled.
[ "$(pixel 252 294)" = "0,0,0" ] || failed_check "\"開始\" filled before the cursor came: $(pixel 252 294)"
xdotool mousemove $((wx + 320)) $((wy + 312))
if wait_for 20 filled 252 294; then
  if [ "$(pixel 386 330)" = "$grey" ] && [ "$(pixel 100 294)" = "0,0,0" ]; then
    echo "ok: the cursor over \"開始\" fills it dark grey"
  else
    failed_check "hover fill: (386, 330) is $(pixel 386 330), \"説明\" at (100, 294) is $(pixel 100 294)"
  fi
else
  failed_check "hovered \"開始\" is $(pixel 252 294), not $grey"
fi

# ---- 4: "説明" and back ------------------------------------------------------------

# "説明" [49, 288, 196, 336]; on the help screen (122, 312) is outside "戻る".
click 122 312 55 294 on_help "\"説明\""
echo "ok: \"説明\" shows the help screen"
# "戻る" [240, 405, 400, 451], clicked below "終了" [246, 384, 393, 432] of the title.
click 320 442 250 415 on_title "\"戻る\""
echo "ok: \"戻る\" returns to the title"

# ---- 5: a second copy --------------------------------------------------------------

second_status=0
(cd "$work/elsewhere" && timeout 60 "$work/game/kotarun") >"$work/second.out" 2>"$work/second.err" ||
  second_status=$?
[ "$second_status" -eq 255 ] || fail "a second copy ended with $second_status, expected 255 (-1)"
echo "ok: a second copy ends at once with -1"

# ---- 6: "終了" ---------------------------------------------------------------------

game_ended() { has_ended "$game_pid"; }
# "終了" [246, 384, 393, 432]; once the program has ended, a further click meets nothing.
wait_for 30 on_title_at_rest || fail "the title's menu did not come back (title rows: $title_at_rest)"
click 320 408 252 390 game_ended "\"終了\""
expect_exit 0 "\"終了\""

# ---- 7: closing the window ---------------------------------------------------------

# The message a window manager's close button sends: WM_PROTOCOLS / WM_DELETE_WINDOW.
send_delete_window() {
  python3 - "$1" <<'EOF'
import ctypes
import sys

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                           ctypes.POINTER(XEvent)]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
window = int(sys.argv[1])
event = XEvent()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
event.xclient.data[1] = 0  # CurrentTime
x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x11.XSync(display, 0)
x11.XCloseDisplay(display)
EOF
}

start_game again
send_delete_window "$window" || fail "could not send the close message"
expect_exit 0 "closing the window"

[ "$failures" -eq 0 ] || fail "$failures check(s) failed"
echo "PASS"
