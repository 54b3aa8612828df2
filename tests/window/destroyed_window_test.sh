#!/usr/bin/env bash
# The game's window destroyed by another client (as a desktop tool's "close" or a window
# manager that crashes may do: xdotool windowclose destroys it) ends the game as closing
# it does: exit code 0, and nothing on stderr. Three times, at different moments: on the
# title at rest, with the pointer just come over the window (SDL then asks the server
# about the window), and in the fade that a click on "説明" starts.
# run on every present path
# run also on another SDL
source "$(dirname "$0")/lib.sh"

install_game

# destroyed NAME WHAT: the window destroyed, the game awaited; exit 0, stderr empty.
destroyed() {
  xdotool windowclose "$window"
  expect_exit 0 "$2"
  if [ -s "$work/$1.err" ]; then fail "$2: the game wrote on stderr: $(head -n 5 "$work/$1.err")"; fi
}

start_game rest
expect_asked_path "$work/rest.err"
destroyed rest "the window destroyed on the title"

start_game entered
xdotool mousemove $((wx + 600)) $((wy + 20))
destroyed entered "the window destroyed as the pointer came over it"

start_game fading
xdotool mousemove $((wx + 122)) $((wy + 312))
wait_for 20 filled 55 294 || fail "\"説明\" under the cursor is $(pixel 55 294), not the hover fill"
xdotool click 1
destroyed fading "the window destroyed in the fade to the help screen"
echo "PASS"
