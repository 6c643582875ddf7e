#!/usr/bin/env bash
# The editor on the file that -f names, in an 80 x 25 tmux pane. Cases:
#   directory  -f DIR with a DUNE2.EXE in it, from another directory: the
#              tables show, an edit goes to that file, Esc ends it
#   file       -f a file of another name
#   missing    -f a path that names nothing: the open error names it
#   read_only  -f a file marked read-only, with --read-only after it: the
#              tables show, a confirmed number is refused in the edit panel,
#              get reads the file beside it, and not a byte changes

. "$(dirname "$0")/e2e_lib.sh"

# The pane runs the program with -f PATH through a wrapper script.
with_file_option() {  # PATH [OPTION]
  printf '#!/bin/sh\nexec %q -f %q %s\n' "$TABULITH" "$1" "${2:-}" >"$WORK/tabulith-f"
  chmod +x "$WORK/tabulith-f"
  TABULITH=$WORK/tabulith-f
}

# Esc at the start-up screen ends the program with status 0.
expect_tables_then_quit() {
  wait_screen "the record list" row_has 9 "Sandrunner"
  expect_running_terminal
  press Escape
  expect_exit 0
}

case "$CASE" in
directory)
  mkdir -p "$WORK/elsewhere"
  "$MKDEMO" "$WORK/elsewhere" >/dev/null || fail "no demo file"
  cp "$WORK/elsewhere/DUNE2.EXE" "$ORIGINAL"
  with_file_option "$WORK/elsewhere"
  start_program
  wait_screen "the record list" row_has 9 "Sandrunner"
  # Unknown 014 of Sandrunner (195792, now 12), set to 99.
  press Right Right
  for _ in $(seq 13); do press Down; done
  wait_screen "the cursor on Unknown 014" field_cursor_on 17 "Unknown 014"
  press Enter
  wait_screen "the number entry" row_has 9 "Old value : 12"
  press BSpace BSpace
  type_text 99
  press Enter
  wait_screen "the new value" row_has 17 "99"
  press Escape
  expect_exit 0
  [ "$(file_bytes "$WORK/elsewhere/DUNE2.EXE" 195792 1)" = 99 ] || fail "the edit did not reach the file -f named"
  [ ! -e "$TARGET" ] || fail "a DUNE2.EXE appeared in the current directory"
  ;;

file)
  mkdir -p "$WORK/elsewhere"
  "$MKDEMO" "$WORK/elsewhere" >/dev/null || fail "no demo file"
  mv "$WORK/elsewhere/DUNE2.EXE" "$WORK/elsewhere/GAME-1.07.EXE"
  with_file_option "../elsewhere/GAME-1.07.EXE"
  start_program
  expect_tables_then_quit
  ;;

missing)
  with_file_option "no/such/GAME.EXE"
  start_program
  wait_screen "the open error" row_starts 3 'Error opening "no/such/GAME.EXE".'
  press x
  expect_exit 1
  ;;

read_only)
  mkdir -p "$WORK/elsewhere"
  "$MKDEMO" "$WORK/elsewhere" >/dev/null || fail "no demo file"
  cp "$WORK/elsewhere/DUNE2.EXE" "$ORIGINAL"
  chmod 0444 "$WORK/elsewhere/DUNE2.EXE"
  program=$TABULITH
  with_file_option "$WORK/elsewhere/DUNE2.EXE" --read-only
  start_program
  wait_screen "the record list" row_has 9 "Sandrunner"
  press Right Right
  for _ in $(seq 13); do press Down; done
  wait_screen "the cursor on Unknown 014" field_cursor_on 17 "Unknown 014"
  press Enter
  wait_screen "the number entry" row_has 9 "Old value : 12"
  press BSpace BSpace
  type_text 99
  press Enter
  wait_screen "the refusal" row_has 11 "Not written: the file is open read-only"
  [ "$("$program" get -f "$WORK/elsewhere/DUNE2.EXE" --value units 0 'Unknown 014')" = 12 ] ||
    fail "get beside the read-only editor did not read 12"
  press Escape
  wait_screen "the field list" focus_is field
  press Escape
  expect_exit 0
  expect_same_bytes "$ORIGINAL" "$WORK/elsewhere/DUNE2.EXE" "the read-only file was changed"
  ;;

*)
  fail "unknown case $CASE"
  ;;
esac
exit 0
