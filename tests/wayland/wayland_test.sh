#!/usr/bin/env bash
# The game as a native Wayland client, on a headless sway of its own, played with a
# pointer device of the test's own (session.sh):
#   1. the window shows the title at rest;
#   2. the pointer over "説明" fills that item, and the fill goes when the pointer leaves
#      the window;
#   3. a click on "説明" shows the help screen, and one on its "戻る" the title again;
#   4. a tap on "開始" (press and release in one message) starts the countdown;
#   5. closing the window (swaymsg kill) ends the program with exit code 0.
#
#   wayland_test.sh sdl2       on the system's SDL 2
#   wayland_test.sh othersdl   on the SDL in the folder KOTARUN_TEST_OTHER_SDL names (SDL 3
#                              behind sdl2-compat); skipped (77) when it is not set
#
# The present path is the game's own choice, unless KOTARUN_PRESENT_PATH asks for one.
# Positions are drawing-area pixels of the 640 x 480 window.
set -euo pipefail
here=$(dirname "$0")
library=${1:-}
case "$library" in
  sdl2) ;;
  othersdl)
    if [ -z "${KOTARUN_TEST_OTHER_SDL:-}" ]; then
      echo "skipped: KOTARUN_TEST_OTHER_SDL names no other SDL folder"
      exit 77
    fi
    ;;
  *) echo "usage: $0 sdl2|othersdl" >&2; exit 2 ;;
esac

# shellcheck source=tests/wayland/session.sh
source "$here/session.sh"

game_env=()
if [ "$library" = othersdl ]; then
  # As given, or (as .ci/run gives it) from the source tree's top.
  other=$KOTARUN_TEST_OTHER_SDL
  [ -d "$other" ] || [[ "$other" = /* ]] || other="$here/../../$other"
  [ -e "$other/libSDL2-2.0.so.0" ] || fail "KOTARUN_TEST_OTHER_SDL=$KOTARUN_TEST_OTHER_SDL holds no libSDL2-2.0.so.0"
  copy_library_folder "$other"
  game_env+=(LD_LIBRARY_PATH="$library_copy")
fi
[ -z "${KOTARUN_PRESENT_PATH:-}" ] || game_env+=(KOTARUN_PRESENT_PATH="$KOTARUN_PRESENT_PATH")

# A failed check after which the remaining steps still make sense.
failures=0
failed_check() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# ---- what the screenshots tell -----------------------------------------------------------

# Screens told apart by an outline that only one of them draws at full brightness: the
# title's "記録" item has its right edge at x 589 (y 288 to 335); the help screen's "戻る"
# its left edge at x 240 (y 405 to 450). Where the window is not, the output shows sway's
# grey, never white.
white="255,255,255"
grey="64,64,64"
black="0,0,0"
on_title() { take_shot && [ "$(pixel 589 310)" = "$white" ] && [ "$(pixel 240 428)" != "$white" ]; }
on_help() { take_shot && [ "$(pixel 240 428)" = "$white" ] && [ "$(pixel 589 310)" != "$white" ]; }
# ... and at rest: the title's text in its place between rows 80 and 159 (the title's
# band is x 100 to 539, y 0 to 239).
title_at_rest=""
on_title_at_rest() {
  local left top right bottom
  on_title || return 1
  title_at_rest=$(lit_box 100 0 440 240 50)
  read -r left top right bottom <<<"$title_at_rest"
  [ "$left" != none ] && [ "$top" -ge 80 ] && [ "$bottom" -lt 160 ]
}

# The play screen: first the countdown, one digit (the font half the window's height, its
# top at row 120) centred, fading from white each second, and nothing else; then the
# board, with the outline of "完了" [384, 430, 576, 470] below it, which no other screen
# draws there. The pointer's arrow, where the tap left it on "開始", lies within the
# digit's box.
seen_on_play=""
on_play() {
  local left top right bottom
  take_shot || return 1
  read -r left top right bottom <<<"$(lit_box 0 0 640 480 10)"
  if [ "$left" != none ] && [ "$left" -ge 200 ] && [ "$right" -le 440 ] && [ "$top" -ge 100 ] &&
    [ "$bottom" -le 380 ] && [ $((bottom - top)) -ge 100 ]; then
    seen_on_play="the countdown"
    return 0
  fi
  if [ "$(pixel 384 450)$(pixel 575 450)$(pixel 480 430)$(pixel 480 469)" = "$white$white$white$white" ] &&
    [ "$(pixel 383 450)$(pixel 576 450)" = "$black$black" ]; then
    seen_on_play="the board after the countdown"
    return 0
  fi
  return 1
}

# What the last screenshot showed, for a failure's message.
screen_summary() {
  echo "lit box $(lit_box 0 0 640 480 10); \"記録\" edge $(pixel 589 310), \"戻る\" edge $(pixel 240 428)," \
    "\"完了\" edge $(pixel 384 450)"
}

# Items, each given to the functions below as six numbers, X Y FILL_X FILL_Y EDGE_X EDGE_Y:
# where the pointer goes on it, a point of its fill away from the pointer's arrow, and a
# point of its outline beside that, white whenever the item is drawn.
explain_item="122 312 55 294 49 294"  # "説明" [49, 288, 196, 336] of the title
start_item="320 312 252 294 246 294"  # "開始" [246, 288, 393, 336] of the title
back_item="320 442 250 415 240 415"   # "戻る" [240, 405, 400, 451] of the help screen

# shows_item FILL X Y FILL_X FILL_Y EDGE_X EDGE_Y: the item is drawn, its fill that colour
shows_item() {
  take_shot && [ "$(pixel "$4" "$5")" = "$1" ] && [ "$(pixel "$6" "$7")" = "$white" ]
}
lit() { shows_item "$grey" "$@"; }
unlit() { shows_item "$black" "$@"; }

# hover ITEM: the pointer goes onto the item and stays until the item shows its fill: a
# frame has read the pointer there, and the screen takes clicks.
hover() {
  point_at "$1" "$2"
  wait_for 20 lit "$@"
}

# click ITEM OUTCOME WHAT: a left click on the item, and its outcome, a command, awaited.
# The press waits until the item shows its fill. A frame must also read the held button,
# and a busy machine may draw frames far apart: a click that takes no effect is made
# again, held longer. Each item lies where a further click does nothing on the screen
# that the first one leads to.
click() {
  local item=$1 outcome=$2 what=$3 hold
  for hold in 0.2 0.6 1.5; do
    # shellcheck disable=SC2086  # the item's six numbers
    if ! hover $item; then
      "$outcome" && return 0  # an earlier click took effect after all
      failed_check "$what: the item is not filled under the pointer"
      return 1
    fi
    pointer press
    sleep "$hold"  # how long the button is held; the outcome is polled for below
    pointer release
    if wait_for 15 "$outcome"; then
      [ "$hold" = 0.2 ] || echo "note: $what needed a press held $hold s"
      return 0
    fi
  done
  failed_check "$what: no effect after three clicks"
  return 1
}

# ---- 1: the title --------------------------------------------------------------------------

start_sway
start_pointer
echo "sway: output ${output_width}x$output_height on $wayland_display; SDL: $library"
start_game game "${game_env[@]}"
if [ -n "${KOTARUN_PRESENT_PATH:-}" ] && grep -q 'present path' "$work/game.err"; then
  fail "the present path $KOTARUN_PRESENT_PATH did not open: $(grep 'present path' "$work/game.err")"
fi
read -r _ title_top _ title_bottom <<<"$title_at_rest"
echo "ok: the window shows the title at rest (rows $title_top to $title_bottom) at ($wx, $wy)"

# ---- 2: hover, and leaving the window ------------------------------------------------------

# shellcheck disable=SC2086  # an item's six numbers, here and below
if hover $explain_item; then
  echo "ok: the pointer over \"説明\" fills it"
  # Left of the window, half-way down: on the output, outside every window.
  [ "$wx" -ge 2 ] || fail "the window leaves no room on the output to its left (at $wx)"
  pointer move $((wx / 2)) $((wy + 240))
  if wait_for 20 unlit $explain_item; then
    echo "ok: the fill goes when the pointer leaves the window"
  else
    failed_check "the pointer has left the window, and \"説明\" is still $(pixel 55 294), not $black"
  fi
else
  failed_check "\"説明\" under the pointer is $(pixel 55 294), not the hover fill $grey"
fi

# ---- 3: "説明" and back ----------------------------------------------------------------------

if click "$explain_item" on_help "a click on \"説明\""; then
  echo "ok: a click on \"説明\" shows the help screen"
  if click "$back_item" on_title "a click on \"戻る\""; then
    echo "ok: a click on \"戻る\" returns to the title"
  fi
fi

# ---- 4: a tap on "開始" ----------------------------------------------------------------------

# shellcheck disable=SC2086
if wait_for 30 on_title_at_rest; then
  if hover $start_item; then
    pointer tap
    if wait_for 30 on_play; then
      echo "ok: a tap on \"開始\" starts the countdown (seen: $seen_on_play)"
    else
      failed_check "a tap on \"開始\" did not start the countdown (last seen: $(screen_summary))"
    fi
  else
    failed_check "\"開始\" under the pointer is $(pixel 252 294), not the hover fill $grey"
  fi
else
  failed_check "no title at rest to tap \"開始\" on (title rows: $title_at_rest)"
fi

# ---- 5: closing the window -----------------------------------------------------------------

in_sway "[pid=$game_pid] kill" >"$work/kill.log" || fail "swaymsg kill failed: $(cat "$work/kill.log")"
expect_exit 0 "closing the window"

stop_pointer
[ "$failures" -eq 0 ] || fail "$failures check(s) failed"
echo "PASS"
