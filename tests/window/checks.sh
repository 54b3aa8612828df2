# shellcheck shell=bash
# Shared by the window and Wayland tests (sourced, not a test itself): failing with the
# logs the test keeps in $work, and bounded waits. Every wait polls its condition up to a
# bound in wall-clock seconds, since a busy machine may draw a frame or start a program
# many times slower than a quiet one.

# fail WHAT: ends the test, with the end of every log in $work.
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.out "$work"/*.err; do
    if [ -s "$log" ]; then
      echo "--- $log" >&2
      tail -n 20 "$log" >&2
    fi
  done
  exit 1
}

# wall-clock milliseconds
now_ms() {
  local micro=${EPOCHREALTIME//[!0-9]/}
  echo $((10#$micro / 1000))
}

# wait_for SECONDS COMMAND...: runs the command until it succeeds, for at most SECONDS of
# wall-clock time (and at least once); its output is dropped.
wait_for() {
  local deadline=$(($(now_ms) + $1 * 1000))
  shift
  while :; do
    "$@" >/dev/null 2>&1 && return 0
    [ "$(now_ms)" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# True once process $1 has ended (gone, or a zombie not yet reaped).
has_ended() {
  local state
  { read -r _ _ state _ <"/proc/$1/stat"; } 2>/dev/null || return 0
  [ "$state" = Z ]
}

# wait_for_end PID SECONDS: waits for the process to end and sets ended_status to its exit
# status; fails when it goes on running.
ended_status=0
wait_for_end() {
  wait_for "$2" has_ended "$1" || fail "process $1 did not end within $2 s"
  ended_status=0
  wait "$1" || ended_status=$?
}
