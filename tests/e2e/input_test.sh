#!/usr/bin/env bash
# Input that is not typed keys changes nothing: with the field cursor on
# "Hit points", where Space or Enter would open the editor and digits and
# Enter would write. Afterwards a typed key works as ever. Cases:
#   paste        a bracketed paste of "1 2 3" and a newline, then one of
#                100,000 random bytes
#   unterminated a paste whose end never comes
#   mouse        mouse reports in the X10, SGR and urxvt encodings, and
#                focus reports

. "$(dirname "$0")/e2e_lib.sh"

make_demo
start_program
wait_screen "the first screen" screen_has "Hit points"
press Right
press Right
for _ in 1 2 3 4 5 6; do press Down; done
wait_screen "the field cursor on Hit points" field_cursor_on 10 "Hit points"
before=$(printf '%s\n' "${SCREEN[@]}")

case "$CASE" in
paste)
  tmux_ set-buffer -b typed "1 2 3"$'\n' || fail "tmux could not hold the paste"
  tmux_ paste-buffer -p -b typed -t "$SESSION"
  head -c 100000 /dev/urandom >"$WORK/random"
  tmux_ load-buffer -b random "$WORK/random" || fail "tmux could not hold the random paste"
  tmux_ paste-buffer -p -b random -t "$SESSION"
  ;;
unterminated)
  type_text $'\e[200~1 2 3\r'
  # Keys that come while the paste is still going count as pasted: the
  # paste ends once the input has been quiet for half a second.
  sleep 0.7
  ;;
mouse)
  type_text $'\e[M !!\e[M#!!'                # X10: press and release at (1, 1)
  type_text $'\e[<0;10;5M\e[<0;10;5m'        # SGR
  type_text $'\e[32;10;5M\e[35;10;5M'        # urxvt
  type_text $'\e[I\e[O'                      # focus in and out
  ;;
*) fail "unknown case '$CASE'" ;;
esac

# The next key moves the field cursor, and only that has changed.
press Down
wait_screen "the field cursor on the next field" field_cursor_on 11 "Unknown 008"
program_ended && fail "the program ended"
press Up
wait_screen "the field cursor back on Hit points" field_cursor_on 10 "Hit points"
[ "$(printf '%s\n' "${SCREEN[@]}")" == "$before" ] || {
  dump_screen
  fail "the screen is not as it was before"
}
expect_same_bytes "$ORIGINAL" "$TARGET" "the input changed the file"
press Escape
expect_exit 0
echo "PASS"
