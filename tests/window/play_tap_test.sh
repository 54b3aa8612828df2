#!/usr/bin/env bash
# run on every present path
# run also on another SDL
# A tap on the play board discards the kana where it was made, even when the pointer
# moves on to another kana before the next frame: the other kana stays, and the player
# pays no penalty for a kana never clicked. Each tap is made once, and never again:
# a second try would hide a tap that went to the wrong kana.
# Positions are drawing-area pixels of the 640 x 480 window.
source "$(dirname "$0")/lib.sh"

install_game

start_game game
expect_asked_path "$work/game.err"

# The board: 16 columns and 10 rows of 40 x 40 cells from the top-left; a kana at rest
# lies inside its cell, white. A discarded kana flies off the screen (straight up when
# the press was on the cell's centre) and leaves a ghost at its place, drawn in grey
# (32, 32, 32) under every white kana.
cell_size=40
cell_centre_x() { echo $(($2 * cell_size + cell_size / 2)); }
cell_centre_y() { echo $(($1 * cell_size + cell_size / 2)); }

# cell_states ROW COL [ROW COL]...: for each cell of the last screenshot, "ghost" when it
# shows only the ghost of its kana (nothing brighter than its grey, and that grey), or
# "kana:<digest>" when it holds a white kana (the digest of its pixels tells a kana kept
# at rest from anything changed), else "changing" (a kana passing by, or a frame that
# a flight has not left yet).
cell_states() {
  python3 - "$shot" "$screen_width" "$((wx + frame_x))" "$((wy + frame_y))" "$cell_size" "$@" <<'EOF'
import hashlib, sys
shot, width, left, top, size = sys.argv[1], *map(int, sys.argv[2:6])
cells = list(map(int, sys.argv[6:]))
data = open(shot, "rb").read()
states = []
for row, col in zip(cells[0::2], cells[1::2]):
    pixels = b"".join(
        data[((top + row * size + y) * width + left + col * size) * 3:][:size * 3]
        for y in range(size))
    triples = {pixels[i:i + 3] for i in range(0, len(pixels), 3)}
    if max(pixels) <= 32 and bytes((32, 32, 32)) in triples:
        states.append("ghost")
    elif bytes((255, 255, 255)) in triples:
        states.append("kana:" + hashlib.md5(pixels).hexdigest()[:12])
    else:
        states.append("changing")
print(" ".join(states))
EOF
}

# Play has begun (the countdown is over) once the bar below the board shows "完了" in its
# box, its outline from (384, 430) to (575, 469): the countdown draws nothing but its digit.
on_play() {
  take_shot && [ "$(pixel 384 450)" = "$white" ] && [ "$(pixel 575 450)" = "$white" ] &&
    [ "$(pixel 480 430)" = "$white" ] && [ "$(pixel 480 469)" = "$white" ]
}
left_title() { take_shot && [ "$(pixel 589 310)" != "$white" ]; }

# "開始" [246, 288, 393, 336] starts a game. Its click point lies in cell (7, 8), which no
# tap below uses, and a repeated click falls on the countdown, which takes none.
click 320 312 252 294 left_title "\"開始\""
wait_for 60 on_play || fail "play did not begin after the countdown (bar: $(pixel 384 450))"
echo "ok: play has begun"

# Each tap: the cell tapped (A), the cell the pointer goes on to at once (B), and how.
# The cells lie in columns of their own, so that no kana flying up passes another one
# checked, except B right under A, which nothing flies over.
taps=(
  # A row col | B row col | xdotool's tap | what
  "5 2|5 3|mousedown 1 mouseup 1|a tap, then at once to the next kana on the right"
  "2 12|3 12|mousedown 1 mouseup 1|a tap, then at once to the kana below"
  "0 0|9 15|mousedown 1 mouseup 1|a tap, then at once to the far corner"
  "9 5|0 10|click 1|xdotool's click (12 ms from press to release), then at once far up and to the right"
  "7 14|7 13|click 1|xdotool's click, then at once to the kana on the left"
)

# Every cell that a tap makes or passes, at rest before any tap.
checked=()
for tap in "${taps[@]}"; do
  IFS='|' read -r a b _ _ <<<"$tap"
  read -ra cells <<<"$a $b"
  checked+=("${cells[@]}")
done
take_shot || fail "no screenshot"
read -ra before < <(cell_states "${checked[@]}")
for ((i = 0; i < ${#before[@]}; i++)); do
  [[ "${before[i]}" == kana:* ]] ||
    fail "cell (${checked[2 * i]}, ${checked[2 * i + 1]}) shows no kana at rest before any tap: ${before[i]}"
done

# state_of ROW COL: the cell's state in the last screenshot
state_of() { cell_states "$1" "$2"; }
# ghost_at ROW COL: a new screenshot shows only the ghost at the cell's place
ghost_at() { take_shot && [ "$(state_of "$1" "$2")" = ghost ]; }

discarded=""  # the cells tapped so far, each between bars
for tap in "${taps[@]}"; do
  IFS='|' read -r a b how what <<<"$tap"
  read -r a_row a_col <<<"$a"
  read -r b_row b_col <<<"$b"
  # shellcheck disable=SC2086 # "how" is words of xdotool's command line
  xdotool mousemove $((wx + frame_x + $(cell_centre_x $a_row $a_col))) $((wy + frame_y + $(cell_centre_y $a_row $a_col))) \
    $how mousemove $((wx + frame_x + $(cell_centre_x $b_row $b_col))) $((wy + frame_y + $(cell_centre_y $b_row $b_col)))
  if ! wait_for 15 ghost_at "$a_row" "$a_col"; then
    fail "$what: the tapped kana ($a_row, $a_col) was not discarded (it shows $(state_of "$a_row" "$a_col"));" \
      "the kana ($b_row, $b_col) the pointer went on to shows $(state_of "$b_row" "$b_col")"
  fi
  discarded+="|$a_row $a_col|"
  # Its flight has left its cell: the frame that took the tap lies well behind. Once the
  # loop has also taken every event sent, every cell but those tapped is as before.
  game_passes
  take_shot || fail "no screenshot"
  read -ra now < <(cell_states "${checked[@]}")
  for ((i = 0; i < ${#now[@]}; i++)); do
    cell="${checked[2 * i]} ${checked[2 * i + 1]}"
    if [[ "$discarded" == *"|$cell|"* ]]; then
      [ "${now[i]}" = ghost ] || fail "$what: the kana ($cell) discarded before shows ${now[i]}, not its ghost"
    elif [ "${now[i]}" != "${before[i]}" ]; then
      fail "$what: the kana ($cell), never tapped, changed: ${now[i]} (a ghost means it was discarded)"
    fi
  done
  echo "ok: $what: the kana tapped ($a_row, $a_col) is discarded, ($b_row, $b_col) stays"
done
echo "PASS"
