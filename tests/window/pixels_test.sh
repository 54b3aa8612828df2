#!/usr/bin/env bash
# Pixels drawn into the frame buffer appear at the same places in a screenshot.
# run on every present path
source "$(dirname "$0")/lib.sh"

start_demo demo
expect_asked_path "$work/demo.err"
id=$(window_of "$demo_pid")
read_origin "$id" || fail "window $id is gone"

# x y expected colour, as kit_demo draws them; and black just beside two of them
expected=(
  "0 0 255,0,0"
  "639 479 0,255,0"
  "320 240 0,0,255"
  "100 50 255,255,255"
  "639 0 255,255,0"
  "101 50 0,0,0"
  "320 241 0,0,0"
)
check() {
  take_shot || { echo "no screenshot" >"$work/check.txt"; return 1; }
  local e x y colour got
  for e in "${expected[@]}"; do
    read -r x y colour <<<"$e"
    got=$(pixel "$x" "$y")
    [ "$got" = "$colour" ] || { echo "($x, $y): $got, not $colour" >"$work/check.txt"; return 1; }
  done
}
# The first frames may still be on their way to the server.
wait_for 30 check || fail "$(cat "$work/check.txt")"
echo "pixels ok at window origin $wx,$wy (${KOTARUN_PRESENT_PATH:-automatic})"
