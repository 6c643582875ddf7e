#!/usr/bin/env bash
# Input that is not typed keys changes nothing: with the field cursor on
# "Hit points", where Space or Enter would open the editor and digits and
# Enter would write. Afterwards a typed key works as ever. Cases:
#   paste        a bracketed paste of "1 2 3" and a newline, then one of
#                100,000 random bytes
#   unterminated a paste whose end never comes
#   mouse        mouse reports in the X10, SGR and urxvt encodings, and
#                focus reports
#   slow_paste   a paste of "503" and Enter that comes in pieces 100 ms
#                apart, and one with 600 ms of quiet after its first 7
#   slow_mouse   the same mouse reports, their bytes 40 ms apart
#   slow_keys    Down and Up, the rest of each 40 ms after its ESC: the
#                option cursor goes down and back, and Esc does not quit
# The slow cases type from one process that stays running (type_slowly),
# their pauses well inside the 150 ms the program waits for the rest of a
# key, so that a busy machine does not stretch them past it.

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
  # paste ends once the input has been quiet for two seconds.
  sleep 2.3
  ;;
slow_paste)
  for piece in $'\e[200~5' 0 3 $'\r' $'\e[201~'; do
    type_text "$piece"
    sleep 0.1
  done
  type_text $'\e[200~7'
  sleep 0.6
  type_text $'3\r\e[201~'
  ;;
slow_mouse)
  pieces=()
  for report in $'\e[M !!' $'\e[<0;10;5M' $'\e[<0;10;5m' $'\e[32;10;5M'; do
    # Each byte a piece of its own.
    read -ra bytes <<<"$(hex_bytes "$report")"
    pieces+=("${bytes[@]}")
  done
  type_slowly 40 "${pieces[@]}"
  ;;
slow_keys)
  type_slowly 40 1b "$(hex_bytes '[B')"
  wait_screen "the field cursor on the next field" field_cursor_on 11 "Unknown 008"
  type_slowly 40 1b "$(hex_bytes '[A')"
  wait_screen "the field cursor back on Hit points" field_cursor_on 10 "Hit points"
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
expect_same_bytes "$ORIGINAL" "$TARGET" "the input changed the file"
[ "$(printf '%s\n' "${SCREEN[@]}")" == "$before" ] || {
  dump_screen
  fail "the screen is not as it was before"
}
press Escape
expect_exit 0
echo "PASS"
