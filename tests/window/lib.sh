# Shared by the window tests (sourced, not a test itself). Runs on a display of its own
# (with-xvfb); KOTARUN_TEST_BIN is the folder of the helper programs.
set -euo pipefail

work=$(mktemp -d)
demo_pids=()
cleanup() {
  for pid in "${demo_pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.out "$work"/*.err; do
    [ -s "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
  done
  exit 1
}

# waits until `command...` succeeds, at most $1 seconds
wait_for() {
  local seconds=$1; shift
  local tries=$((seconds * 20))
  for _ in $(seq "$tries"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  return 1
}

# start_demo NAME [SECONDS]: starts the kit demo, its output in $work/NAME.out and .err;
# sets demo_pid and waits for its first frame.
start_demo() {
  local name=$1 seconds=${2:-60}
  "$KOTARUN_TEST_BIN/kit_demo" "$seconds" >"$work/$name.out" 2>"$work/$name.err" &
  demo_pid=$!
  demo_pids+=("$demo_pid")
  wait_for 30 grep -q '^ready$' "$work/$name.out" || fail "the demo $name showed no frame"
}

# the X window of process $1
window_of() {
  local id
  wait_for 10 xdotool search --pid "$1" || fail "no window for process $1"
  id=$(xdotool search --pid "$1" | head -n1)
  echo "$id"
}

# window_origin ID: prints "X Y", the window's top-left on the screen
window_origin() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}'
}
