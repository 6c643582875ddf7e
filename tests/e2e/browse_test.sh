#!/usr/bin/env bash
# Browse the demo file and quit: the first screen, moving through the three
# lists and switching sections; Esc ends with status 0, the file as it was,
# the terminal modes given back and the last screen left standing.

. "$(dirname "$0")/e2e_lib.sh"

make_demo
unit0=$(referenced_text "$TARGET" $((unitsBase + 2)))
unit1=$(referenced_text "$TARGET" $((unitsBase + unitRecordSize + 2)))
structure0=$(referenced_text "$TARGET" $((structuresBase + 2)))
[ -n "$unit0" ] && [ -n "$unit1" ] && [ -n "$structure0" ] || fail "the demo records have no names"
[ "$unit0" != "$unit1" ] || fail "the first two demo units share a name: moving between them would show nothing"

start_program

# ---- the first screen
wait_screen "the first screen" screen_has "Hit points"
row_has 1 "Tabulith v1.1" || fail "row 1 lacks the title"
cell_is 1 1 "═" || fail "row 1 does not start with the double line"
row_has 4 "Units" || fail "the section list lacks Units"
row_has 5 "Structures" || fail "the section list lacks Structures"
[[ "$(cells 9 5 23)" == "$unit0"* ]] || fail "the record list does not start with \"$unit0\""
field_cursor_on 4 "Short name ID" || fail "the field list does not start on Short name ID"
row_has 10 "Hit points" || fail "the field list lacks Hit points on row 10"
focus_is section || fail "the section list frame is not double"
cell_is 1 8 "┌" || fail "the record list frame is not single"
cell_is 30 3 "┌" || fail "the field list frame is not single"
cell_is 56 3 "┬" || fail "no divider tee at column 56 of row 3"
cell_is 56 24 "┴" || fail "no divider tee at column 56 of row 24"
cell_is 3 4 "[" && cell_is 25 4 "]" || fail "no section cursor markers on Units"
cell_is 3 9 "[" && cell_is 25 9 "]" || fail "no record cursor markers on the first unit"
[[ "$(cells 5 59 78)" == "$unit0"* ]] || fail "Name code ref. of the first unit does not show \"$unit0\""
expect_running_terminal

# ---- the record list: Down shows the next record's values
press Right
wait_screen "focus on the record list" focus_is record
cell_is 1 3 "┌" || fail "the section list frame stayed double"
values0=$(field_values)
press Down
wait_screen "the record cursor on the second unit" cell_is 3 10 "["
cell_is 3 9 " " || fail "the old record marker was not cleared"
[ "$(field_values)" != "$values0" ] || fail "the values column did not change with the record"
[[ "$(cells 5 59 78)" == "$unit1"* ]] || fail "Name code ref. does not show the second unit \"$unit1\""

# ---- the field list: End reaches the last field
press Right
wait_screen "focus on the field list" focus_is field
cell_is 56 3 "╦" || fail "the divider tee is not double on the focused field list"
press End
wait_screen "the field cursor on the last field" field_cursor_on 23 "Unknown 046"
cell_is 3 10 "[" || fail "the record markers went away"

# ---- Right wraps to the section list; Down there loads Structures
press Right
wait_screen "focus on the section list" focus_is section
press Down
wait_screen "the Structures section" cell_is 3 5 "["
[[ "$(cells 9 5 23)" == "$structure0"* ]] || fail "the record list does not start with \"$structure0\""
cell_is 3 9 "[" || fail "the record cursor did not go back to the first record"
field_cursor_on 4 "Short name ID" || fail "the field cursor did not go back to the first field"
row_has 17 "Build order" || fail "the field list does not show the Structures fields"
last_screen=$(printf '%s\n' "${SCREEN[@]}")

# ---- Esc quits and leaves everything as it was
press Escape
expect_exit 0
expect_same_bytes "$ORIGINAL" "$TARGET" "browsing changed the file"
grab
[ "$(printf '%s\n' "${SCREEN[@]}")" == "$last_screen" ] || {
  dump_screen
  fail "the screen changed when the program ended"
}
echo "PASS"
