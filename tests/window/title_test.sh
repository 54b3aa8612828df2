#!/usr/bin/env bash
# The title and help screens in a real window ($KOTARUN the program):
#   1. started from another folder, the program makes its own folder current;
#   2. the title comes to rest in its place, the menu under it;
#   3. the cursor over "開始" fills that item dark grey (64, 64, 64), and leaving the
#      window leaves it unfilled;
#   4. "説明" leads to the help screen and its "戻る" back to the title;
#   5. a second copy started while one runs ends at once with -1 (exit status 255);
#   6. "終了" ends the program with exit code 0;
#   7. closing the window (WM_DELETE_WINDOW, as a window manager's close button sends
#      it) ends the program with exit code 0.
# How the title slides in, frame by frame, is checked on the recording kit
# (tests/game/title_test.cpp): screenshots cannot keep up with a one-second animation on
# a busy machine. Positions are drawing-area pixels of the 640 x 480 window.
# run on every present path
# run also on another SDL
source "$(dirname "$0")/lib.sh"

: "${KOTARUN:?KOTARUN must name the program}"

# A failed check after which the remaining steps still make sense.
failures=0
failed_check() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The program in a folder of its own with its sounds (install_game in lib.sh).
install_game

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

# The cursor leaves the window, over the desktop beside it: nothing is hovered any more.
# (XWayland and Wayland keep no place for a pointer that has left a window: the kit must
# not leave the last one inside hovered.)
unfilled() { take_shot && [ "$(pixel 252 294)" = "0,0,0" ]; }
xdotool mousemove $((wx + 700)) $((wy + 312))
wait_for 20 unfilled || failed_check "\"開始\" still filled after the cursor left the window: $(pixel 252 294)"
echo "ok: the cursor leaving the window leaves nothing filled"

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

# "終了" [246, 384, 393, 432]; once the program has ended, a further click meets nothing.
wait_for 30 on_title_at_rest || fail "the title's menu did not come back (title rows: $title_at_rest)"
click 320 408 252 390 game_ended "\"終了\""
expect_exit 0 "\"終了\""

# ---- 7: closing the window ---------------------------------------------------------

# send_delete_window (lib.sh): the message a window manager's close button sends.
start_game again
send_delete_window "$window" || fail "could not send the close message"
expect_exit 0 "closing the window"

[ "$failures" -eq 0 ] || fail "$failures check(s) failed"
echo "PASS"
