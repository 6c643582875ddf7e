#!/usr/bin/env bash
# The ways the program refuses to start. Cases:
#   missing_file   no DUNE2.EXE: the open error on row 3, a key ends it, status 1
#   bad_signature  a DUNE2.EXE whose signature is in small letters: the two
#                  lines of the invalid-file message, a key ends it, status 1
#   no_terminal    standard input not a terminal: a message on standard error,
#                  a non-zero status and nothing drawn
#   small_terminal a 79 x 24 terminal: the same, on the terminal itself

. "$(dirname "$0")/e2e_lib.sh"

# Waits on the message screen; the program must wait for a key there, and
# one key ends it with status 1 and the terminal modes given back.
expect_message_then_key_ends() {
  row_has 1 "Tabulith v1.1" || fail "row 1 lacks the header"
  expect_running_terminal
  press x
  expect_exit 1
}

case "$CASE" in
missing_file)
  start_program
  wait_screen "the open error" row_starts 3 'Error opening "DUNE2.EXE".'
  expect_message_then_key_ends
  [ ! -e "$TARGET" ] || fail "the program created $TARGET"
  ;;

bad_signature)
  make_demo
  patch_bytes "$TARGET" "$signatureOffset" 64 75 6E 65 32 2E 65 78 65  # dune2.exe
  cp "$TARGET" "$ORIGINAL"
  start_program
  wait_screen "the invalid-file message" row_starts 4 "This program only works on the 1.07 version of Dune II."
  row_starts 3 'Invalid "DUNE2.EXE" file.' || fail "row 3 lacks the invalid-file line"
  expect_message_then_key_ends
  expect_same_bytes "$ORIGINAL" "$TARGET" "the rejected file was changed"
  ;;

no_terminal)
  make_demo
  status=0
  (cd "$GAME" && exec "$TABULITH" </dev/null >"$WORK/stdout" 2>"$WORK/stderr") || status=$?
  [ "$status" != 0 ] || fail "exit status 0 without a terminal"
  [ -s "$WORK/stderr" ] || fail "nothing on standard error"
  grep -q "terminal" "$WORK/stderr" || fail "standard error does not speak of the terminal: $(cat "$WORK/stderr")"
  [ ! -s "$WORK/stdout" ] || fail "something was drawn: $(od -c "$WORK/stdout" | head -n 3)"
  expect_same_bytes "$ORIGINAL" "$TARGET" "the file was changed"
  ;;

small_terminal)
  make_demo
  start_program 79 24
  wait_file status
  grab
  [ "$(cat "$WORK/status")" != 0 ] || fail "exit status 0 on a 79 x 24 terminal"
  screen_has "80" || fail "no message naming the 80 columns needed"
  if screen_has "Tabulith"; then fail "the program drew its screen"; fi
  cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "the terminal modes were changed"
  expect_same_bytes "$ORIGINAL" "$TARGET" "the file was changed"
  ;;

*)
  fail "unknown case '$CASE'"
  ;;
esac
echo "PASS"
