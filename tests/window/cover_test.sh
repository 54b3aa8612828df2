#!/usr/bin/env bash
# run on every present path
# run also on another SDL
# Another program's window over the game's "終了": a click on that window is that
# program's, not the game's; the game's own "終了" beside it still ends the game.
# Positions are drawing-area pixels of the 640 x 480 window.
source "$(dirname "$0")/lib.sh"

install_game

start_game game
expect_asked_path "$work/game.err"

# "終了" [246, 384, 393, 432]; the covering window leaves its left strip (x 246 to 259)
# in sight, where its hover fill shows and where the game's own "終了" is clicked.
python3 "$(dirname "$0")/xclient.py" cover $((wx + 260)) $((wy + 370)) 160 80 >"$work/cover.out" 2>"$work/cover.err" &
started_pids+=("$!")
cover_shown() { [ -s "$work/cover.out" ] && take_shot && [ "$(pixel 320 408)" = "128,96,32" ]; }
wait_for 30 cover_shown || fail "the covering window did not show over \"終了\""

# Press and release on the covering window, with the cursor over "終了" as the game
# places it, then a move that keeps it there; after each, the game's loop passes and
# reads the pointer.
hover 320 408 250 390 "\"終了\" under the covering window"
xdotool mousedown 1
game_passes
xdotool mouseup 1
game_passes
xdotool mousemove $((wx + 340)) $((wy + 412))
game_passes
game_ended && fail "a click on another window over \"終了\" ended the game"

# The cursor moves on to "開始": the title still takes the cursor (it has not begun to
# fade out), and the game still runs.
hover 320 312 252 294 "\"開始\" after the click on the other window"
game_ended && fail "a click on another window over \"終了\" ended the game"
echo "ok: a click on another window over \"終了\" leaves the game running"

# The game's own "終了", in the strip the covering window leaves.
hover 252 420 250 390 "the game's own \"終了\""
xdotool click 1
expect_exit 0 "a click on the game's own \"終了\" beside the covering window"
echo "PASS"
