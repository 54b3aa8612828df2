# shellcheck shell=bash
# Sourced by the window tests that run on every present path (CTest sets
# KOTARUN_PRESENT_PATH for each run): the program must have opened the path asked for.

# expect_asked_path ERRFILE: fails when the program's stderr says that the path asked for
# could not open (it then chose another one, which this run did not mean to test).
expect_asked_path() {
  [ -n "${KOTARUN_PRESENT_PATH:-}" ] || return 0
  if grep -q 'present path' "$1"; then
    fail "the present path $KOTARUN_PRESENT_PATH did not open: $(grep 'present path' "$1")"
  fi
}
