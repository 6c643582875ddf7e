#!/usr/bin/env bash
# Window sizes other than 80 x 25. Cases:
#   rows_24  an 80 x 24 window is accepted: everything drawn is in rows 1
#            to 24; the cursor is hidden while it rests on row 25 and shown
#            in the editors and after the end
#   shrink   a window resized below 80 x 24 shows only the notice, and keys
#            do nothing; back at 80 x 25 the screen is whole again
#   esc      Esc still ends the program while the window is too small
#   larger   a 100 x 30 window full of older text: everything outside the
#            program's 80 x 25 cells is blanked

. "$(dirname "$0")/e2e_lib.sh"

cursor_shown() { [ "$(tmux_ display-message -p -t "$SESSION" '#{cursor_flag}')" == 1 ]; }
cursor_hidden() { ! cursor_shown; }
resize() { tmux_ resize-window -t "$SESSION" -x "$1" -y "$2" || fail "tmux could not resize to $1 x $2"; }

make_demo
case "$CASE" in
rows_24)
  start_program 80 24
  wait_screen "the first screen" screen_has "Hit points"
  cell_is 56 24 "┴" || fail "no divider tee on row 24"
  wait_screen "the resting cursor hidden" cursor_hidden
  press Right
  press Right
  for _ in 1 2 3 4 5 6; do press Down; done
  wait_screen "the field cursor on Hit points" field_cursor_on 10 "Hit points"
  press Enter
  wait_screen "the number entry" text_at 17 12 "[ "
  wait_screen "the cursor shown in the editor" cursor_shown
  press Escape
  wait_screen "the editor closed, the cursor hidden" cursor_hidden
  press Escape
  expect_exit 0
  wait_screen "the cursor shown after the end" cursor_shown
  ;;

shrink | esc)
  start_program
  wait_screen "the first screen" screen_has "Hit points"
  resize 60 20
  notice="Tabulith needs 80x24; the window is 60x20"
  only_notice() {
    [ "$(row 1)" == "$notice" ] || return 1
    local r
    for r in $(seq 2 20); do [ -z "$(row "$r")" ] || return 1; done
  }
  wait_screen "the notice alone" only_notice
  if [ "$CASE" == esc ]; then
    press Escape
    expect_exit 0
  else
    # Keys that would open an editor and change the value.
    press Right Right Enter BSpace 9 Enter Down Space
    resize 80 25
    wait_screen "the whole screen again" screen_has "Hit points"
    focus_is section || fail "a key moved the focus while the window was too small"
    cell_is 3 4 "[" || fail "the section cursor left Units"
    row_has 1 "Tabulith v1.1" || fail "row 1 lacks the title"
    press Escape
    expect_exit 0
  fi
  ;;

larger)
  RUN_SETUP="i=0; while [ \$i -lt 30 ]; do printf 'old%097d' 0; i=\$((i + 1)); done"
  start_program 100 30
  wait_screen "the first screen" screen_has "Hit points"
  for r in $(seq 1 25); do
    [ -z "$(cells "$r" 81 100 | tr -d ' ')" ] || fail "row $r keeps older text right of column 80"
  done
  for r in $(seq 26 30); do
    [ -z "$(row "$r" | tr -d ' ')" ] || fail "row $r keeps older text below the screen"
  done
  press Escape
  expect_exit 0
  ;;

*) fail "unknown case '$CASE'" ;;
esac
expect_same_bytes "$ORIGINAL" "$TARGET" "the file was changed"
echo "PASS"
