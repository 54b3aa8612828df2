#!/usr/bin/env bash
# Displays unlike the usual one: the program opens on each (not 255) and its pixels are
# right, and its window's top-left corner is on the screen (centred where it fits).
#   - depth 16 (5-6-5 channels: compared allowing their quantisation);
#   - depth 30, whose visuals have 10-bit channels;
#   - a screen smaller than the window, without a window manager.
# run on every present path
source "$(dirname "$0")/lib.sh"

# screen, the window's expected top-left on it, and how far a channel may be off
displays=(
  "640x480x16 0 0 8"
  "640x480x30 0 0 0"
  "320x240x24 0 0 0"
  "800x600x24 80 60 0"
)

# x y colour, as kit_demo draws them; and black just beside two of them
markers=("0 0 255 0 0" "639 479 0 255 0" "320 240 0 0 255" "100 50 255 255 255" "639 0 255 255 0"
         "101 50 0 0 0" "320 241 0 0 0")

why="$work/why.txt"
# close R,G,B R G B SLACK: each channel within SLACK
close() {
  local r g b
  IFS=, read -r r g b <<<"$1"
  [ -n "$b" ] && (( (r - $2) ** 2 <= $5 ** 2 && (g - $3) ** 2 <= $5 ** 2 && (b - $4) ** 2 <= $5 ** 2 ))
}
markers_right() {
  local slack=$1 m x y r g b got
  take_shot || { echo "no screenshot" >"$why"; return 1; }
  for m in "${markers[@]}"; do
    read -r x y r g b <<<"$m"
    ((wx + x < screen_width && wy + y < screen_height)) || continue  # off a small screen
    got=$(pixel "$x" "$y")
    close "$got" "$r" "$g" "$b" "$slack" || { echo "($x, $y): $got, not $r,$g,$b" >"$why"; return 1; }
  done
}

for d in "${displays[@]}"; do
  read -r screen x y slack <<<"$d"
  use_display "$screen"
  name=demo${screen//x/_}
  "$KOTARUN_TEST_BIN/kit_demo" 110 >"$work/$name.out" 2>"$work/$name.err" &
  demo_pid=$!
  started_pids+=("$demo_pid")
  shown_or_ended() { grep -q '^ready$' "$work/$name.out" || has_ended "$demo_pid"; }
  wait_for 60 shown_or_ended || fail "$screen: the demo showed no frame within 60 s"
  if has_ended "$demo_pid"; then
    wait_for_end "$demo_pid" 5
    fail "$screen: the demo ended with $ended_status before its first frame"
  fi
  id=$(window_of "$demo_pid")
  read_origin "$id" || fail "$screen: window $id is gone"
  [ "$wx,$wy" = "$x,$y" ] || fail "$screen: the window's top-left is at ($wx, $wy), not ($x, $y)"
  wait_for 30 markers_right "$slack" || fail "$screen: $(cat "$why")"
  stop_demo
  echo "ok: $screen: opened at ($wx, $wy), pixels right${KOTARUN_PRESENT_PATH:+ (asked for $KOTARUN_PRESENT_PATH)}"
done
echo "PASS"
