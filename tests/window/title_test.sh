#!/usr/bin/env bash
# The title and help screens in a real window (run by with-xvfb on a private display,
# $KOTARUN the program):
#   1. started from another folder, the program makes its own folder current;
#   2. the title slides in from above and comes to rest;
#   3. the cursor over "開始" fills that item dark grey (64, 64, 64);
#   4. "説明" leads to the help screen and its "戻る" back to the title;
#   5. "終了" ends the program with exit code 0;
#   6. closing the window (WM_DELETE_WINDOW, as a window manager's close button sends
#      it) ends the program with exit code 0;
#   7. a second copy started while one runs ends at once with -1 (exit status 255).
# Positions are drawing-area pixels of the 640 x 480 window; the window need not sit at
# the screen's origin, so screenshots are read at the window's offset.
set -euo pipefail

: "${KOTARUN:?KOTARUN must name the program}"
: "${DISPLAY:?run under with-xvfb}"

scratch=$(mktemp -d)
game_pid=""
cleanup() {
    if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then
        kill "$game_pid" 2>/dev/null || true
        wait "$game_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A failed check after which the remaining steps still make sense.
failures=0
failed_check() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The program in a folder of its own with its sounds, so the ranking file it may write
# stays out of the build tree; it is started from a different folder.
mkdir -p "$scratch/game" "$scratch/elsewhere"
cp "$KOTARUN" "$scratch/game/kotarun"
if [ -d "$(dirname "$KOTARUN")/sounds" ]; then
    cp -r "$(dirname "$KOTARUN")/sounds" "$scratch/game/sounds"
fi

# ---- helpers -----------------------------------------------------------------------

# Polls `condition` (a command) every 0.1 s for up to $2 seconds.
wait_until() {
    local condition=$1 seconds=$2 i
    for ((i = 0; i < seconds * 10; i++)); do
        if eval "$condition"; then return 0; fi
        sleep 0.1
    done
    return 1
}

start_game() {
    (cd "$scratch/elsewhere" && exec "$scratch/game/kotarun") &
    game_pid=$!
}

# The game's window: the visible window of its process.
window=""
find_window() {
    window=$(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | head -n1 || true)
    [ -n "$window" ]
}

window_x=0
window_y=0
read_geometry() {
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    window_x=$X
    window_y=$Y
    [ "$WIDTH" -eq 640 ] && [ "$HEIGHT" -eq 480 ] || fail "window is ${WIDTH}x${HEIGHT}, not 640x480"
}

shot="$scratch/shot.png"
take_shot() { import -window root "$shot"; }

# "r,g,b" of the drawing-area pixel (x, y) in the last screenshot.
pixel() {
    local hex
    hex=$(convert "$shot" -crop "1x1+$((window_x + $1))+$((window_y + $2))" -depth 8 txt:- |
        grep -o '#[0-9A-Fa-f]\{6\}' | head -n1)
    printf '%d,%d,%d' "0x${hex:1:2}" "0x${hex:3:2}" "0x${hex:5:2}"
}

# Lowest row of the title text: the bottom of the bright pixels in the band above the
# menu (drawing-area y 0 to 239, x 100 to 539); -1 when the band is black.
title_bottom() {
    local box
    box=$(convert "$shot" -crop "440x240+$((window_x + 100))+$window_y" +repage \
        -colorspace gray -threshold 50% -format '%@' info: 2>/dev/null || true)
    # %@ gives WxH+X+Y of the non-black area; an all-black band trims to nothing.
    if [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -gt 1 ]; then
        echo $((BASH_REMATCH[4] + BASH_REMATCH[2] - 1))
    else
        echo -1
    fi
}

# Screens told apart by an outline that only one of them draws: the title's "記録"
# item has its right edge at x 589 (y 288 to 335); the help screen's "戻る" its left
# edge at x 240 (y 405 to 450).
white="255,255,255"
on_title() { take_shot && [ "$(pixel 589 310)" = "$white" ] && [ "$(pixel 240 428)" != "$white" ]; }
on_help() { take_shot && [ "$(pixel 240 428)" = "$white" ] && [ "$(pixel 589 310)" != "$white" ]; }

# A left click at drawing-area (x, y), held long enough for a frame to see it.
click() {
    xdotool mousemove --window "$window" "$1" "$2"
    sleep 0.1
    xdotool mousedown 1
    sleep 0.1
    xdotool mouseup 1
}

game_ended() { ! kill -0 "$game_pid" 2>/dev/null; }

# Waits for the game to end and checks its exit status.
expect_exit() {
    local expected=$1 what=$2 status=0
    wait_until game_ended 10 || fail "$what: the program did not end"
    wait "$game_pid" || status=$?
    game_pid=""
    [ "$status" -eq "$expected" ] || fail "$what: exit status $status, expected $expected"
    echo "ok: $what ends the program with $expected"
}

# ---- 1 and 2: start-up and the slide-in ----------------------------------------------

start_game
wait_until find_window 15 || fail "no window appeared"
read_geometry
[ "$(readlink "/proc/$game_pid/cwd")" = "$scratch/game" ] ||
    fail "current folder is $(readlink "/proc/$game_pid/cwd"), not the program's own"
echo "ok: the program's folder is current"

# Shots as fast as they come until the menu shows; the title must be seen higher up
# first, then resting where it stays.
bottoms=()
for _ in $(seq 60); do
    take_shot
    bottoms+=("$(title_bottom)")
    [ "$(pixel 589 310)" = "$white" ] && break
done
[ "$(pixel 589 310)" = "$white" ] || fail "the menu did not appear"
sleep 0.3
take_shot
rest=$(title_bottom)
[ "$rest" -gt 80 ] || fail "the resting title ends at row $rest, above its place at 80"
seen_higher=no
for b in "${bottoms[@]}"; do
    # A black band (-1) is a frame before the first or the text still off the top.
    if [ "$b" -ge 0 ] && [ "$b" -lt $((rest - 20)) ]; then seen_higher=yes; fi
done
[ "$seen_higher" = yes ] || fail "no frame showed the title sliding in (bottoms: ${bottoms[*]}, rest $rest)"
echo "ok: the title slides in (bottom rows ${bottoms[*]}, resting at $rest)"

# ---- 3: hovering "開始" ------------------------------------------------------------

# Inside [246, 288, 393, 336], away from the outline and the centred label. The cursor
# only moves here: no button event comes with it.
[ "$(pixel 252 294)" = "0,0,0" ] || failed_check "\"開始\" filled before the cursor came: $(pixel 252 294)"
xdotool mousemove --window "$window" 320 312
if wait_until '[ "$(take_shot; pixel 252 294)" = "64,64,64" ]' 5; then
    if [ "$(pixel 386 330)" = "64,64,64" ] && [ "$(pixel 100 294)" = "0,0,0" ]; then
        echo "ok: the cursor over \"開始\" fills it dark grey"
    else
        failed_check "hover fill: (386, 330) is $(pixel 386 330), \"説明\" at (100, 294) is $(pixel 100 294)"
    fi
else
    failed_check "hovered \"開始\" is $(pixel 252 294), not 64,64,64"
fi

# ---- 4: "説明" and back ------------------------------------------------------------

click 122 312
wait_until on_help 10 || fail "\"説明\" did not lead to the help screen"
echo "ok: \"説明\" shows the help screen"
click 320 428
wait_until on_title 10 || fail "\"戻る\" did not lead back to the title"
echo "ok: \"戻る\" returns to the title"

# ---- 7: a second copy --------------------------------------------------------------

second_status=0
(cd "$scratch/elsewhere" && timeout 20 "$scratch/game/kotarun") >/dev/null 2>&1 || second_status=$?
[ "$second_status" -eq 255 ] || fail "a second copy ended with $second_status, expected 255 (-1)"
echo "ok: a second copy ends at once with -1"

# ---- 5: "終了" ---------------------------------------------------------------------

click 320 408
expect_exit 0 "\"終了\""

# ---- 6: closing the window ---------------------------------------------------------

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
x11.XFlush.argtypes = [ctypes.c_void_p]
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
x11.XFlush(display)
x11.XCloseDisplay(display)
EOF
}

start_game
wait_until find_window 15 || fail "no window appeared the second time"
send_delete_window "$window"
expect_exit 0 "closing the window"

[ "$failures" -eq 0 ] || fail "$failures check(s) failed"
echo "PASS"
