# shellcheck shell=bash
# Shared by the Wayland tests (sourced, not a test itself): a headless sway of the test's
# own (sway.config), a pointer on its seat (virtual_pointer, which KOTARUN_VIRTUAL_POINTER
# names), screenshots with grim, and the program under test ($KOTARUN) as a Wayland
# client there.
#
# sway will not run as root. Run as root (as CI runs), sway, the pointer and the game run
# as nobody (65534) through setpriv, and whatever they need is copied into a folder of
# theirs ($home), so that no folder of root's has to be opened to them.
#
# Nothing here waits a fixed time for something to happen: every wait polls its condition
# up to a bound in wall-clock seconds, since a busy machine may draw a frame, take a
# screenshot or start a program many times slower than a quiet one.
set -euo pipefail

work=$(mktemp -d)
started_pids=()
cleanup() {
  for pid in "${started_pids[@]}"; do
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=tests/window/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../window/checks.sh"

: "${KOTARUN:?KOTARUN must name the program}"
: "${KOTARUN_VIRTUAL_POINTER:?KOTARUN_VIRTUAL_POINTER must name the pointer client}"
[ -x "$KOTARUN" ] || fail "KOTARUN=$KOTARUN is no program"
[ -x "$KOTARUN_VIRTUAL_POINTER" ] || fail "KOTARUN_VIRTUAL_POINTER=$KOTARUN_VIRTUAL_POINTER is no program"
for tool in sway swaymsg grim convert python3 setpriv; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps test)"
done

# ---- the session's user and folder ------------------------------------------------------

home="$work/home"
runtime="$home/runtime"
mkdir -p "$home/game" "$home/elsewhere" "$home/bin"
mkdir -m 700 "$runtime"
cp "$(dirname "${BASH_SOURCE[0]}")/sway.config" "$KOTARUN_VIRTUAL_POINTER" "$home/bin/"
cp "$KOTARUN" "$home/game/kotarun"
if [ -d "$(dirname "$KOTARUN")/sounds" ]; then
  cp -r "$(dirname "$KOTARUN")/sounds" "$home/game/sounds"
fi
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 711 "$work"  # passed through, not listed
  chown -R 65534:65534 "$home"
fi

# A command in the session: as its user, with nothing of this environment but the path
# (no DISPLAY: SDL must find no X server) and what the sanitizers are told.
session=("${as_user[@]}" env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$runtime"
         ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}")

# copy_library_folder FOLDER: a copy of the shared libraries in FOLDER that the session's
# user can read, for LD_LIBRARY_PATH, in $library_copy.
library_copy="$home/lib"
copy_library_folder() {
  mkdir -p "$library_copy"
  cp -L "$1"/*.so* "$library_copy/" || fail "no libraries in $1"
  [ ${#as_user[@]} -eq 0 ] || chown -R 65534:65534 "$library_copy"
}

# ---- sway ---------------------------------------------------------------------------------

sway_pid=""
wayland_display=""
sway_socket=""
# start_sway: starts sway, its output in $work/sway.out and .err, and waits until it
# answers on its IPC socket; from then on `session` reaches it.
start_sway() {
  (cd / && exec "${session[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$home/bin/sway.config") >"$work/sway.out" 2>"$work/sway.err" &
  sway_pid=$!
  started_pids+=("$sway_pid")
  sway_ready() {
    has_ended "$sway_pid" && return 0
    wayland_display=$(find "$runtime" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -n1)
    sway_socket=$(find "$runtime" -maxdepth 1 -type s -name 'sway-ipc.*' | head -n1)
    [ -n "$wayland_display" ] && [ -n "$sway_socket" ] &&
      "${session[@]}" SWAYSOCK="$sway_socket" swaymsg -t get_version
  }
  wait_for 60 sway_ready || fail "sway did not answer within 60 s"
  has_ended "$sway_pid" && fail "sway ended at start"
  session+=(WAYLAND_DISPLAY="$wayland_display" SWAYSOCK="$sway_socket")
  read_output_size
}

in_sway() { "${session[@]}" swaymsg "$@"; }

# ---- screenshots --------------------------------------------------------------------------

# Screenshots of the game's frame: the 640 x 480 area where the kit draws it, centred in
# the window (as kitPlaceFrame places it), whose content sway's tree gives. The window
# floats where sway put it when it came: its place is read while the game starts
# (window_place), not with every screenshot (reading the tree costs more than the shot).
# Each screenshot is a binary PPM ($shot); pixels are read at drawing-area positions.
shot="$work/shot.ppm"
shot_header=0
output_width=0
output_height=0
wx=0
wy=0
window_width=0
window_height=0
frame_x=0
frame_y=0

# read_output_size: sets output_width and output_height, from a screenshot of the whole
# output.
read_output_size() {
  whole_output() {
    "${session[@]}" grim -t ppm - >"$work/output.ppm" 2>"$work/grim.log" &&
      { read -r _ && read -r output_width output_height; } <"$work/output.ppm"
  }
  wait_for 30 whole_output || fail "grim took no screenshot of the output: $(cat "$work/grim.log")"
}

# window_place: sets wx, wy, window_width and window_height to the game's window content
# on the output and frame_x and frame_y to where the frame lies there; false when the
# game has no window.
window_place() {
  local place
  place=$(in_sway -t get_tree | python3 "$(dirname "${BASH_SOURCE[0]}")/sway_tree.py" window "$game_pid") ||
    return 1
  read -r wx wy window_width window_height <<<"$place"
  frame_x=$((wx + (window_width > 640 ? (window_width - 640) / 2 : 0)))
  frame_y=$((wy + (window_height > 480 ? (window_height - 480) / 2 : 0)))
}

# take_shot: a screenshot of the frame; false once the game has ended.
take_shot() {
  local magic size depth
  has_ended "$game_pid" && return 1
  "${session[@]}" grim -t ppm -g "$frame_x,$frame_y 640x480" - >"$shot" 2>"$work/grim.log" || return 1
  { read -r magic && read -r size && read -r depth; } <"$shot" || return 1
  [ "$magic $size $depth" = "P6 640 480 255" ] || return 1
  shot_header=$((${#magic} + ${#size} + ${#depth} + 3))
}

# pixel X Y: "r,g,b" of drawing-area pixel (X, Y) in the last screenshot
pixel() {
  local r g b
  read -r r g b < <(od -An -tu1 -j $((shot_header + ($2 * 640 + $1) * 3)) -N3 "$shot")
  echo "$r,$g,$b"
}

# lit_box X Y WIDTH HEIGHT PERCENT: the box around what is brighter than PERCENT of white
# within that drawing-area rectangle of the last screenshot, as "left top right bottom",
# or "none" when nothing is.
lit_box() {
  local box
  box=$(convert "$shot" -crop "$3x$4+$1+$2" +repage -colorspace gray -threshold "$5%" -format '%@' info: \
    2>/dev/null || true)
  # %@ gives WxH+X+Y of the area that is not black; an all-black crop trims to nothing.
  if [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -gt 1 ]; then
    echo "$(($1 + BASH_REMATCH[3])) $(($2 + BASH_REMATCH[4])) $(($1 + BASH_REMATCH[3] + BASH_REMATCH[1] - 1))" \
      "$(($2 + BASH_REMATCH[4] + BASH_REMATCH[2] - 1))"
  else
    echo none
  fi
}

# ---- the pointer --------------------------------------------------------------------------

pointer_pid=""
# start_pointer: adds the pointer to sway's seat (virtual_pointer) and waits until it is
# there. The pointer then stands at the output's top-left corner, where no window is.
start_pointer() {
  local line=""
  coproc pointer_client {
    exec "${session[@]}" "$home/bin/$(basename "$KOTARUN_VIRTUAL_POINTER")" "$output_width" "$output_height" \
      2>"$work/pointer.err"
  }
  # shellcheck disable=SC2154  # set by coproc
  pointer_pid=$pointer_client_PID
  started_pids+=("$pointer_pid")
  read -r -t 30 line <&"${pointer_client[0]}" || true
  [ "$line" = ready ] || fail "the pointer was not added to the seat within 30 s"
  pointer move 0 0
}

# pointer COMMAND...: a command to the pointer (see virtual_pointer.cpp), once sway has
# handled it.
pointer() {
  local answer=""
  has_ended "$pointer_pid" && fail "the pointer client has ended"
  echo "$*" >&"${pointer_client[1]}"
  read -r -t 30 answer <&"${pointer_client[0]}" || true
  [ "$answer" = ok ] || fail "the pointer did not take \"$*\" within 30 s"
}

# stop_pointer: removes the pointer from the seat and waits until its client has ended.
stop_pointer() {
  has_ended "$pointer_pid" || echo quit >&"${pointer_client[1]}"
  wait_for_end "$pointer_pid" 30
  [ "$ended_status" -eq 0 ] || fail "the pointer client ended with $ended_status"
}

# point_at X Y: the pointer to drawing-area pixel (X, Y) of the game's window.
point_at() { pointer move $((frame_x + $1)) $((frame_y + $2)); }

# ---- the game -----------------------------------------------------------------------------

game_pid=""
# start_game NAME [VARIABLE=VALUE...]: starts the program as a Wayland client of sway,
# with those variables set too, its output in $work/NAME.out and .err, and waits until
# its window shows the title at rest (on_title_at_rest, which the test defines); sets
# game_pid and the window's place.
start_game() {
  local name=$1
  shift
  (cd "$home/elsewhere" && exec "${session[@]}" SDL_VIDEODRIVER=wayland "$@" "$home/game/kotarun") \
    >"$work/$name.out" 2>"$work/$name.err" &
  game_pid=$!
  started_pids+=("$game_pid")
  title_or_end() { has_ended "$game_pid" || { window_place && on_title_at_rest; }; }
  wait_for 60 title_or_end ||
    fail "$name: no window showed the title at rest within 60 s (window: ${window_width}x$window_height)"
  if has_ended "$game_pid"; then
    ended_status=0
    wait "$game_pid" || ended_status=$?
    fail "$name: the program ended with $ended_status before it showed the title"
  fi
  if [ "$window_width" -ne 640 ] || [ "$window_height" -ne 480 ]; then
    fail "$name: the window is ${window_width}x$window_height, not 640x480"
  fi
}

game_ended() { has_ended "$game_pid"; }

# expect_exit STATUS WHAT: the program ends, with that exit status.
expect_exit() {
  wait_for_end "$game_pid" 30
  [ "$ended_status" -eq "$1" ] || fail "$2: exit status $ended_status, expected $1"
  echo "ok: $2 ends the program with $1"
}
