# shellcheck shell=bash
# The game in a real window, for the window tests that click it (sourced after lib.sh,
# not a test itself). Positions are drawing-area pixels of the 640 x 480 window.

: "${KOTARUN:?KOTARUN must name the program}"

# The program in a folder of its own with its sounds, so the ranking file it may write
# stays out of the build tree; it is started from a different folder.
mkdir -p "$work/game" "$work/elsewhere"
cp "$KOTARUN" "$work/game/kotarun"
if [ -d "$(dirname "$KOTARUN")/sounds" ]; then
  cp -r "$(dirname "$KOTARUN")/sounds" "$work/game/sounds"
fi

# Screens told apart by an outline that only one of them draws at full brightness: the
# title's "記録" item has its right edge at x 589 (y 288 to 335); the help screen's "戻る"
# its left edge at x 240 (y 405 to 450).
white="255,255,255"
grey="64,64,64"
on_title() { take_shot && [ "$(pixel 589 310)" = "$white" ] && [ "$(pixel 240 428)" != "$white" ]; }
on_help() { take_shot && [ "$(pixel 240 428)" = "$white" ] && [ "$(pixel 589 310)" != "$white" ]; }
# filled X Y: the screen shows the hover fill at (X, Y)
filled() { take_shot && [ "$(pixel "$1" "$2")" = "$grey" ]; }

game_pid=""
window=""
# start_game NAME: starts the program, its output in $work/NAME.out and .err, and waits
# until its window shows the title with its menu at full brightness; sets game_pid,
# window and the window's origin. The window is looked up anew while waiting: a program
# may replace its first window while it starts.
start_game() {
  local name=$1
  (cd "$work/elsewhere" && exec "$work/game/kotarun") >"$work/$name.out" 2>"$work/$name.err" &
  game_pid=$!
  started_pids+=("$game_pid")
  title_or_end() {
    has_ended "$game_pid" && return 0
    window=$(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | awk 'NR == 1')
    [ -n "$window" ] && read_origin "$window" && on_title
  }
  wait_for 60 title_or_end || fail "$name: no window showed the title within 60 s"
  if has_ended "$game_pid"; then
    wait "$game_pid" || true
    fail "$name: the program ended before it showed the title"
  fi
}

game_ended() { has_ended "$game_pid"; }

# expect_exit STATUS WHAT: the program ends, with that exit status.
expect_exit() {
  wait_for_end "$game_pid" 30
  [ "$ended_status" -eq "$1" ] || fail "$2: exit status $ended_status, expected $1"
  echo "ok: $2 ends the program with $1"
}

# hover X Y FILL_X FILL_Y WHAT: the cursor goes to (X, Y) and stays until the item under
# it shows its hover fill at (FILL_X, FILL_Y): a frame has read it there, and the screen
# takes clicks.
hover() {
  xdotool mousemove $((wx + $1)) $((wy + $2))
  wait_for 20 filled "$3" "$4" || fail "$5: ($3, $4) under the cursor is $(pixel "$3" "$4"), not the hover fill"
}

# game_passes: waits until the game's loop has taken the events sent so far from its
# queue and read the pointer after them (see xclient.py), or until the game has ended.
game_passes() {
  python3 "$(dirname "${BASH_SOURCE[0]}")/xclient.py" ping "$window" 3 30 2>"$work/ping.err" ||
    wait_for 10 game_ended || fail "the game's loop did not answer (window $window)"
}
