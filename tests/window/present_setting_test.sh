#!/usr/bin/env bash
# KOTARUN_PRESENT_PATH: a value that names no present path, or a path that cannot open on
# the display, costs one line on stderr and the automatic choice, and the window shows
# the frame all the same; unset, empty or a path that opens, not a word.
source "$(dirname "$0")/lib.sh"

# setting, screen, what the one line on stderr says (empty: no line)
cases=(
  "bogus|640x480x24|KOTARUN_PRESENT_PATH=bogus names no present path (opengl, xputimage or surface); choosing one automatically"
  "OpenGL|640x480x24|KOTARUN_PRESENT_PATH=OpenGL names no present path (opengl, xputimage or surface); choosing one automatically"
  "xputimage|640x480x16|the present path xputimage (KOTARUN_PRESENT_PATH) cannot open on this display; choosing one automatically"
  "surface|640x480x30|the present path surface (KOTARUN_PRESENT_PATH) cannot open on this display; choosing one automatically"
  "|640x480x24|"
  "xputimage|640x480x24|"
)

shows_frame() { take_shot && [ "$(pixel 0 0)" = "255,0,0" ] && [ "$(pixel 320 240)" = "0,0,255" ]; }

index=0
for c in "${cases[@]}"; do
  IFS='|' read -r setting screen line <<<"$c"
  index=$((index + 1))
  use_display "$screen"
  KOTARUN_PRESENT_PATH=$setting start_demo "demo$index"
  id=$(window_of "$demo_pid")
  read_origin "$id" || fail "window $id is gone"
  wait_for 30 shows_frame || fail "'$setting' on $screen: the frame is not shown"
  said=$(grep -c 'present path' "$work/demo$index.err" || true)
  if [ -z "$line" ]; then
    [ "$said" -eq 0 ] || fail "'$setting' on $screen: $(cat "$work/demo$index.err")"
  else
    if [ "$said" -ne 1 ] || ! grep -qxF "kit_demo: $line" "$work/demo$index.err"; then
      fail "'$setting' on $screen: stderr is: $(cat "$work/demo$index.err")"
    fi
  fi
  stop_demo
  echo "ok: '$setting' on $screen${line:+: $line}"
done
echo "PASS"
