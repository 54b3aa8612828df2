#!/usr/bin/env bash
# Pixels drawn into the frame buffer appear at the same places in a screenshot.
source "$(dirname "$0")/lib.sh"

start_demo demo
id=$(window_of "$demo_pid")
read -r wx wy < <(window_origin "$id")

# x y expected-colour, as kit_demo draws them; and black just beside one of them
expected=(
  "0 0 srgb(255,0,0)"
  "639 479 srgb(0,255,0)"
  "320 240 srgb(0,0,255)"
  "100 50 srgb(255,255,255)"
  "639 0 srgb(255,255,0)"
  "101 50 srgb(0,0,0)"
  "320 241 srgb(0,0,0)"
)
check() {
  import -window root "$work/shot.png"
  for e in "${expected[@]}"; do
    read -r x y colour <<<"$e"
    got=$(convert "$work/shot.png" -format "%[pixel:p{$((wx + x)),$((wy + y))}]" info:)
    [ "$got" = "$colour" ] || { echo "($x, $y): $got, not $colour"; return 1; }
  done
}
# The first frames may still be on their way to the server.
for _ in $(seq 20); do
  check >"$work/check.txt" && { echo "pixels ok at window origin $wx,$wy"; exit 0; }
  sleep 0.25
done
fail "$(cat "$work/check.txt")"
