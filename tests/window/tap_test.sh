#!/usr/bin/env bash
# run on every present path
# run also on another SDL
# A tap is a click: a press and release that both fall between two frames (as a
# touchpad's tap sends them, and `xdotool click`) act as a click held over a frame.
# Each tap is made once; a tap acts where it was made, wherever the pointer goes next.
# Positions are drawing-area pixels of the 640 x 480 window.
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

# A tap and then a move before the next frame: the tap acts where it was made, on
# "説明", not where the pointer has gone, on "記録" [443, 288, 590, 336] (the ranking).
hover 122 312 55 294 "\"説明\" again"
xdotool mousemove $((wx + 122)) $((wy + 312)) mousedown 1 mouseup 1 mousemove $((wx + 516)) $((wy + 312))
wait_for 15 on_help || fail "a tap on \"説明\" and a move on to \"記録\" did not show the help screen"
echo "ok: a tap on \"説明\" acts there, though the pointer moves on to \"記録\" at once"

hover 320 442 250 415 "\"戻る\" again"
xdotool click 1
wait_for 15 on_title || fail "a tap on \"戻る\" did not return to the title"

# "終了" [246, 384, 393, 432]
hover 320 408 252 390 "\"終了\""
xdotool click 1
expect_exit 0 "a tap on \"終了\""
echo "PASS"
