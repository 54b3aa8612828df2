#!/usr/bin/env bash
# run on every present path
# A tap is a click: a press and release that both fall between two frames (as a
# touchpad's tap sends them, and `xdotool click`) act as a click held over a frame.
# Each tap is made once. Positions are drawing-area pixels of the 640 x 480 window.
source "$(dirname "$0")/lib.sh"

install_game

start_game game
expect_asked_path "$work/game.err"

# "説明" [49, 288, 196, 336] leads to the help screen; there "戻る" [240, 405, 400, 451]
# back to the title.
hover 122 312 55 294 "\"説明\""
xdotool click 1
wait_for 15 on_help || fail "a tap on \"説明\" did not show the help screen"
echo "ok: a tap on \"説明\" shows the help screen"

hover 320 442 250 415 "\"戻る\""
xdotool click 1
wait_for 15 on_title || fail "a tap on \"戻る\" did not return to the title"
echo "ok: a tap on \"戻る\" returns to the title"

# "終了" [246, 384, 393, 432]
hover 320 408 252 390 "\"終了\""
xdotool click 1
expect_exit 0 "a tap on \"終了\""
echo "PASS"
