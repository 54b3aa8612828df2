# shellcheck shell=bash
# The kit demo's mouse lines, for the window tests that drive it (sourced after lib.sh
# and start_demo, not a test itself).
#
# Each step waits until the demo reports the state it leads to, among the lines printed
# since the step began: an earlier line with the same numbers proves nothing, and a button
# stays held until the demo has reported it held.
mark=0
begin_step() { mark=$(wc -l <"$work/demo.out"); }
# reported X Y BUTTONS: the demo printed "mouse X Y BUTTONS" since the step began.
reported() {
  awk -v from=$((mark + 1)) -v line="mouse $1 $2 $3" 'NR >= from && $0 == line {seen = 1} END {exit !seen}' \
    "$work/demo.out"
}
expect_mouse() { wait_for 30 reported "$@" || fail "never saw mouse $1 $2 $3; last: $(tail -n 3 "$work/demo.out" | tr "\n" ";")"; }
# held_since_step: the demo reported a button held since the step began.
held_since_step() {
  awk -v from=$((mark + 1)) 'NR >= from && $1 == "mouse" && $4 != 0 {seen = 1} END {exit !seen}' "$work/demo.out"
}
# demo_passes: the demo's loop has taken the events sent so far from its queue and read
# the pointer after them (see xclient.py).
demo_passes() {
  python3 "$(dirname "${BASH_SOURCE[0]}")/xclient.py" ping "$id" 3 30 || fail "the demo's loop did not answer"
}
