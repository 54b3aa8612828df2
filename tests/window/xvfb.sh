# shellcheck shell=bash
# Starting a private Xvfb server (sourced by with-xvfb and lib.sh, not a test itself).
#
# start_xvfb DIR SCREEN...: starts Xvfb with one screen per SCREEN (WxHxD), its log in
# DIR, and waits until it serves clients; sets xvfb_pid and xvfb_display (":N"). Bounds
# are in wall-clock seconds: a busy machine starts a server many times slower.
#
# -noreset: by default the server resets itself whenever its last client has left, and a
# client that connects during that reset is turned away ("cannot open display"). A test
# that starts a program again after the previous one ended would meet just that.
start_xvfb() {
  local dir=$1 screens=() index=0 spec deadline
  shift
  for spec in "$@"; do
    screens+=(-screen "$index" "$spec")
    index=$((index + 1))
  done
  : >"$dir/xvfb.display"
  Xvfb -displayfd 3 "${screens[@]}" -nolisten tcp -noreset 3>"$dir/xvfb.display" 2>"$dir/xvfb.log" &
  xvfb_pid=$!
  deadline=$((SECONDS + 30))
  until [ -s "$dir/xvfb.display" ]; do
    kill -0 "$xvfb_pid" 2>/dev/null || { xvfb_failed "$dir" "Xvfb ended at start"; return 1; }
    [ "$SECONDS" -lt "$deadline" ] || { xvfb_failed "$dir" "Xvfb named no display within 30 s"; return 1; }
    sleep 0.05
  done
  xvfb_display=":$(head -n1 "$dir/xvfb.display")"
  until DISPLAY=$xvfb_display xdpyinfo >/dev/null 2>&1; do
    kill -0 "$xvfb_pid" 2>/dev/null || { xvfb_failed "$dir" "Xvfb ended at start"; return 1; }
    [ "$SECONDS" -lt "$deadline" ] || { xvfb_failed "$dir" "display $xvfb_display took no client within 30 s"; return 1; }
    sleep 0.05
  done
}

xvfb_failed() {
  echo "xvfb: $2" >&2
  cat "$1/xvfb.log" >&2 || true
}

# stop_xvfb PID: stops a server start_xvfb started.
stop_xvfb() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
