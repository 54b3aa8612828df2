#!/usr/bin/env bash
# A sound server that accepts and never answers holds SDL's pulse driver in its probe
# for half a minute, on the kit's audio opener thread; the game ($KOTARUN) must not wait
# for it:
#   1. the window closed while the opener waits on the server: the window goes and the
#      program ends with exit code 0;
#   2. the window closed at the very start, as soon as it shows: the same;
#   3. the display gone while the opener waits: the program ends at once, with the 1
#      that Xlib exits with.
# The bounds only tell "ends" from "hangs" (the hang lasts about 30 s); the real figures
# are sound_start_bench's.
source "$(dirname "$0")/lib.sh"

install_game

# The server: accepts every connection, keeps it and never says a word. Each one
# accepted adds a line to $work/accepted.
socket="$work/pulse.sock"
cat >"$work/server.py" <<'EOF'
import socket
import sys

server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(sys.argv[1])
server.listen(16)
held = []
while True:
    connection, _ = server.accept()
    held.append(connection)
    with open(sys.argv[2], "a") as accepted:
        accepted.write("accepted\n")
EOF
python3 "$work/server.py" "$socket" "$work/accepted" >"$work/server.out" 2>"$work/server.err" &
started_pids+=("$!")
wait_for 30 test -S "$socket" || fail "the silent sound server did not start"
export PULSE_SERVER="unix:$socket" SDL_AUDIODRIVER=pulseaudio

connections() { [ -f "$work/accepted" ] && wc -l <"$work/accepted" || echo 0; }
# connected_beyond N: more than N connections have reached the server.
connected_beyond() { [ "$(connections)" -gt "$1" ]; }
window_gone() { ! xwininfo -id "$window" >/dev/null 2>&1; }

# close_ends WHAT: closes the window; it goes and the program ends with 0, each within
# 10 s.
close_ends() {
  local sent
  sent=$(now_ms)
  send_delete_window "$window" || fail "$1: could not send the close message"
  wait_for 10 window_gone || fail "$1: the window still shows 10 s after the close"
  wait_for_end "$game_pid" 10
  [ "$ended_status" -eq 0 ] || fail "$1: exit status $ended_status, expected 0"
  echo "ok: $1: the window went and the program ended with 0, $(($(now_ms) - sent)) ms after the close"
}

# ---- 1: closed while the opener waits on the server --------------------------------

before=$(connections)
start_game waiting
wait_for 30 connected_beyond "$before" || fail "the game never reached the sound server"
close_ends "closed while the audio opener waits"

# ---- 2: closed at the very start -----------------------------------------------------

(cd "$work/elsewhere" && exec "$work/game/kotarun") >"$work/start.out" 2>"$work/start.err" &
game_pid=$!
started_pids+=("$game_pid")
window=$(window_of "$game_pid")
close_ends "closed at the very start"

# ---- 3: the display gone while the opener waits ---------------------------------------

use_display 640x480x24
before=$(connections)
start_game display_gone
wait_for 30 connected_beyond "$before" || fail "the game never reached the sound server"
stop_xvfb "${displays[-1]}"
wait_for_end "$game_pid" 10
[ "$ended_status" -eq 1 ] || fail "the display gone: exit status $ended_status, expected 1"
echo "ok: the display gone, the program ended with 1"

echo "PASS"
