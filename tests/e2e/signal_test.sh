#!/usr/bin/env bash
# Signals and the keys that would raise them on a cooked terminal. Cases:
#   sigterm  SIGTERM while the program waits for a key: it gives the terminal
#            its modes back and ends with status 128 + 15, the file untouched
#   ctrl_c   Ctrl-C is a key like any other (code 3, which does nothing): the
#            program goes on and takes the next key

. "$(dirname "$0")/e2e_lib.sh"

make_demo
start_program
wait_screen "the first screen" screen_has "Hit points"
expect_running_terminal

ended_or_on_structures() { program_ended || cell_is 3 5 "["; }

case "$CASE" in
sigterm)
  kill -TERM "$(program_pid)" || fail "cannot signal the program"
  expect_exit 143
  expect_same_bytes "$ORIGINAL" "$TARGET" "the file was changed"
  ;;

ctrl_c)
  press C-c
  press Down
  wait_screen "the section cursor on Structures" ended_or_on_structures
  if program_ended; then fail "Ctrl-C ended the program with status $(cat "$WORK/status")"; fi
  press Escape
  expect_exit 0
  ;;

*)
  fail "unknown case '$CASE'"
  ;;
esac
echo "PASS"
