#!/usr/bin/env bash
# The game's sounds as a player hears them: $KOTARUN in a real window, with SDL's disk
# audio driver writing what the mixer plays to a file (find_sound.py finds a sound there):
#   1. "説明" sounds the button (pressbutton.wav);
#   2. "開始" leads to the countdown, whose ticks (count.wav) are heard;
#   3. with a 4 GiB file (sparse) as pressbutton.wav: the title shows as ever, the file
#      is refused unread and the button silent, the ticks are still heard, and a close
#      ends the program with 0.
# The game loads every sound before its first frame and the audio device opens after
# it: a sound loaded before the device opens has to wait for it, not go silent.
# Positions are drawing-area pixels of the 640 x 480 window.
# run also on another SDL
source "$(dirname "$0")/lib.sh"

install_game
finder="$(dirname "$0")/find_sound.py"

# plays_at_least OUTPUT SOUND COUNT: the output holds at least COUNT plays of the sound.
plays_at_least() {
  local found
  found=$(python3 "$finder" "$1" "$work/game/sounds/$2.wav") || return 1
  [ "$found" -ge "$3" ]
}

# start_heard NAME: starts the game as start_game does, its sound going to $work/NAME.raw.
start_heard() {
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/$1.raw" start_game "$1"
}

# ---- 1: "説明" ------------------------------------------------------------------------

start_heard help
# "説明" [49, 288, 196, 336]; on the help screen (122, 312) is outside "戻る".
click 122 312 55 294 on_help "\"説明\""
wait_for 30 plays_at_least "$work/help.raw" pressbutton 1 ||
  fail "\"説明\": the button sound is not in the output ($(stat -c %s "$work/help.raw" 2>/dev/null || echo no) bytes)"
echo "ok: \"説明\" sounds the button"
send_delete_window "$window" || fail "could not send the close message"
expect_exit 0 "closing the window"

# ---- 2: "開始" and the countdown ----------------------------------------------------

# Off the title: the outline of "記録" (right edge at x 589) dims as the title goes.
left_title() { take_shot && [ "$(pixel 589 310)" != "$white" ]; }

# countdown_heard NAME WHAT: in the game started as NAME, "開始" [246, 288, 393, 336],
# clicked where the countdown's board takes no click, leads to the countdown, whose three
# ticks come a second apart (the first may overlap the button's sound); then a close.
countdown_heard() {
  click 320 312 252 294 left_title "$2\"開始\""
  wait_for 30 plays_at_least "$work/$1.raw" count 2 ||
    fail "$2\"開始\": the countdown's ticks are not in the output ($(python3 "$finder" "$work/$1.raw" "$work/game/sounds/count.wav") found)"
  echo "ok: $2the countdown ticks are heard"
  send_delete_window "$window" || fail "could not send the close message"
  expect_exit 0 "$2closing the window"
}

start_heard play
countdown_heard play ""

# ---- 3: a huge file in place of a sound -------------------------------------------------

truncate -s 4G "$work/game/sounds/pressbutton.wav"
# A kit that read the file would take 4 GiB: under AddressSanitizer (the debug build) an
# allocation that large ends the program at once instead.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}max_allocation_size_mb=1024" start_heard huge
countdown_heard huge "beside a huge sound file: "

echo "PASS"
