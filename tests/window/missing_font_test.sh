#!/usr/bin/env bash
# The program ($KOTARUN) in a real window under three font settings: fontconfig given
# DejaVu alone (a font without kana), given no font at all, and the machine's own (the
# IPA font installed). In each it shows its title's menu, keeps running (a hovered item
# fills) and ends with exit code 0 when its window is closed. Without a font that has
# kana it says so in one line on stderr; with one it prints nothing.
source "$(dirname "$0")/lib.sh"

install_game

missing_line="kotarun: no installed font has Japanese kana, so texts show as boxes or not at all; install one (on Debian: fonts-ipafont-gothic)"

# fonts_conf SETTING: the fontconfig configuration of a setting ("" for the machine's own).
fonts_conf() {
  local body
  case $1 in
    dejavu-alone) body="<dir>/usr/share/fonts/truetype/dejavu</dir>" ;;
    no-font) body="" ;;
    machines-own) return 0 ;;
  esac
  printf '<?xml version="1.0"?>\n<fontconfig>%s</fontconfig>\n' "$body" >"$work/$1.conf"
  echo "$work/$1.conf"
}

# The title's menu shows: the right edge of "記録" (x 589, y 288 to 335) is white. The
# menu's boxes are drawn whether or not their labels have a font.
menu_shown() { take_shot && [ "$(pixel 589 310)" = "$white" ]; }

for setting in dejavu-alone no-font machines-own; do
  config=$(fonts_conf "$setting")
  (
    [ -z "$config" ] || export FONTCONFIG_FILE="$config"
    cd "$work/game" && exec ./kotarun
  ) >"$work/$setting.out" 2>"$work/$setting.err" &
  game_pid=$!
  started_pids+=("$game_pid")

  window=$(window_of "$game_pid")
  shown() { has_ended "$game_pid" || { read_origin "$window" && menu_shown; }; }
  wait_for 60 shown || fail "$setting: the title's menu did not show within 60 s"
  has_ended "$game_pid" && fail "$setting: the program ended before its window was closed"
  echo "ok: $setting: the title's menu shows"

  # "開始" [246, 288, 393, 336]: the cursor over it fills it dark grey on a later frame.
  xdotool mousemove $((wx + 320)) $((wy + 312))
  wait_for 20 filled 252 294 || fail "$setting: hovered \"開始\" is $(pixel 252 294), not $grey"
  echo "ok: $setting: the program keeps running"

  send_delete_window "$window" || fail "$setting: could not send the close message"
  wait_for_end "$game_pid" 30
  [ "$ended_status" -eq 0 ] || fail "$setting: closing the window gave exit status $ended_status, not 0"
  echo "ok: $setting: closing the window ends the program with 0"

  said=$(grep -c -x -F "$missing_line" "$work/$setting.err" || true)
  if [ "$setting" = machines-own ]; then
    [ ! -s "$work/$setting.err" ] || fail "$setting: the program printed on stderr: $(head -n 3 "$work/$setting.err")"
    echo "ok: $setting: nothing on stderr"
  else
    [ "$said" -eq 1 ] || fail "$setting: the line about kana came $said times, not once"
    echo "ok: $setting: one line tells what to install"
  fi
done
echo "PASS"
