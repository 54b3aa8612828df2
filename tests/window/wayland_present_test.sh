#!/usr/bin/env bash
# The game as a Wayland client, on a headless sway of its own without XWayland: on each
# present path that opens there (surface; opengl on Mesa's EGL), and when asked for one
# that cannot (xputimage: one line on stderr, then the automatic choice), and with SDL
# left to choose Wayland itself, the window shows the title pixel for pixel as the X11
# frame shows it (the game under Xvfb, the reference), and closing it (swaymsg kill)
# ends the program with 0. The window is found in sway's tree by the game's pid; no
# pointer is needed. As root, sway and the game run as nobody: sway will not run as root.
source "$(dirname "$0")/lib.sh"

: "${KOTARUN:?KOTARUN must name the program}"
for needed in sway swaymsg grim; do
  command -v "$needed" >/dev/null || fail "$needed is needed (scripts/install-deps test)"
done

install_game
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod a+rx "$work"
  chmod -R a+rX "$work/game" "$work/elsewhere"
fi

# ---- the reference: the title as the X11 frame shows it ------------------------------

frame_area() {  # the 640 x 480 frame at (X, Y) of a WxH raw RGB screenshot, as raw RGB
  convert -size "$1x$2" -depth 8 "rgb:$3" -crop "640x480+$4+$5" +repage -depth 8 "rgb:$6"
}
# Taken once two screenshots in a row agree: the title has come to rest.
reference_still() {
  take_shot && frame_area "$screen_width" "$screen_height" "$shot" "$wx" "$wy" "$work/x11.new.rgb" || return 1
  local same=1
  cmp -s "$work/x11.new.rgb" "$work/x11.rgb" 2>/dev/null || same=0
  mv "$work/x11.new.rgb" "$work/x11.rgb"
  [ "$same" -eq 1 ]
}
start_game x11
wait_for 30 reference_still || fail "the X11 window does not come to rest"
send_delete_window "$window"
expect_exit 0 "closing the X11 window"

# ---- sway ----------------------------------------------------------------------------

runtime="$work/sway-runtime"
mkdir -m 700 "$runtime"
[ ${#as_user[@]} -eq 0 ] || chown 65534:65534 "$runtime"
cat >"$work/sway.conf" <<'EOF'
output HEADLESS-1 resolution 1024x768 position 0 0
xwayland disable
EOF
chmod a+r "$work/sway.conf"
# A command in the session: as its user, with nothing of this environment but the path.
session=("${as_user[@]}" env -i PATH="$PATH" XDG_RUNTIME_DIR="$runtime")
in_session() { "${session[@]}" "$@"; }
(cd / && exec "${session[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  sway -c "$work/sway.conf") >"$work/sway.out" 2>"$work/sway.err" &
sway_pid=$!
started_pids+=("$sway_pid")
sway_ready() {
  wayland=$(cd "$runtime" && find . -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -n1)
  ipc=$(find "$runtime" -maxdepth 1 -type s -name 'sway-ipc.*' | head -n1)
  [ -n "$wayland" ] && [ -n "$ipc" ] && in_session SWAYSOCK="$ipc" swaymsg -t get_version
}
wait_for 60 sway_ready || fail "sway did not serve within 60 s"
swaymsg_() { in_session SWAYSOCK="$ipc" swaymsg "$@"; }

# The game's window content in sway's tree as "x y width height", by pid.
content_of() {
  swaymsg_ -t get_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("pid") == int(sys.argv[1]):
        r, w = node["rect"], node["window_rect"]
        print(r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"])
        return True
    return any(walk(n) for n in node.get("nodes", []) + node.get("floating_nodes", []))
sys.exit(0 if walk(json.load(sys.stdin)) else 1)' "$1"
}

# The frame, centred in the window (kitPlaceFrame), as the reference shows it, and the
# rest of the window black (sway may tile it larger than the frame).
shows_reference() {
  local x y width height frame_x frame_y
  read -r x y width height < <(content_of "$game_pid") || return 1
  in_session WAYLAND_DISPLAY="$wayland" grim -t ppm - >"$work/sway.ppm" || return 1
  convert "$work/sway.ppm" -depth 8 "rgb:$work/sway.rgb" || return 1
  read -r sway_width sway_height < <(identify -format '%w %h\n' "$work/sway.ppm")
  frame_x=$((x + (width > 640 ? (width - 640) / 2 : 0)))
  frame_y=$((y + (height > 480 ? (height - 480) / 2 : 0)))
  frame_area "$sway_width" "$sway_height" "$work/sway.rgb" "$frame_x" "$frame_y" "$work/wayland.rgb" &&
    cmp -s "$work/x11.rgb" "$work/wayland.rgb" || return 1
  margins=$(convert "$work/sway.ppm" -crop "${width}x$height+$x+$y" +repage -fill black \
    -draw "rectangle $((frame_x - x)),$((frame_y - y)) $((frame_x - x + 639)),$((frame_y - y + 479))" \
    -format '%[max]' info:)
  [ "$margins" = 0 ]
}

# setting, SDL_VIDEODRIVER, what the one line on stderr says (empty: no line)
cases=(
  "|wayland|"
  "surface|wayland|"
  "opengl|wayland|"
  "xputimage|wayland|the present path xputimage (KOTARUN_PRESENT_PATH) cannot open on this display; choosing one automatically"
  "||"
)
index=0
for c in "${cases[@]}"; do
  IFS='|' read -r setting driver line <<<"$c"
  index=$((index + 1))
  what="KOTARUN_PRESENT_PATH='$setting' SDL_VIDEODRIVER='$driver'"
  (cd "$work/elsewhere" && exec "${session[@]}" WAYLAND_DISPLAY="$wayland" SDL_VIDEODRIVER="$driver" \
    KOTARUN_PRESENT_PATH="$setting" ASAN_OPTIONS="${ASAN_OPTIONS:-}" LD_LIBRARY_PATH="${LD_LIBRARY_PATH:-}" \
    "$work/game/kotarun") >"$work/wayland$index.out" 2>"$work/wayland$index.err" &
  game_pid=$!
  started_pids+=("$game_pid")
  drawn_or_ended() { has_ended "$game_pid" || shows_reference; }
  wait_for 60 drawn_or_ended || fail "$what: the window does not show the title as X11 does"
  has_ended "$game_pid" && { wait "$game_pid" || true; fail "$what: the program ended before it drew the title"; }
  echo "ok: $what: the window shows the title as X11 does"
  said=$(grep -c 'present path' "$work/wayland$index.err" || true)
  if [ -z "$line" ]; then
    [ "$said" -eq 0 ] || fail "$what: $(cat "$work/wayland$index.err")"
  elif [ "$said" -ne 1 ] || ! grep -qxF "kotarun: $line" "$work/wayland$index.err"; then
    fail "$what: stderr is: $(cat "$work/wayland$index.err")"
  fi
  swaymsg_ "[pid=$game_pid] kill" >/dev/null || fail "$what: swaymsg kill failed"
  expect_exit 0 "$what: closing the window"
done
kill "$sway_pid"
wait_for_end "$sway_pid" 30
echo "PASS"
