#!/usr/bin/env bash
# One change of each kind of editor on the first unit, made with the keys in
# a real terminal: the bytes must be in the file as soon as the edit is
# confirmed, and no other byte of the file may change. Cases:
#   number     "Hit points" (a DoubleByte): type 1234, Enter -> D2 04
#   reference  "WSA file code ref.": type an offset, Enter, Enter to save ->
#              offset + 32EC8500 little-endian
#   owner      "Owner" (a flag list): Space on the first house, Enter -> bit 0
#              inverted
#   movement   "Movement type" (a single choice): the next line, Enter -> the
#              first byte becomes the line's index, the second stays
#   cancel     "Movement type": the next line, then Esc -> the list closes
#              and nothing is written

. "$(dirname "$0")/e2e_lib.sh"

# Offsets of the fields in a Units record.
readonly hitPointsAt=16 wsaFileAt=8 ownerAt=49 movementAt=60
readonly movementNames=(Foot Tracked Harvester Wheeled Flying Slither)
readonly underscores=__________________  # the empty entry line

make_demo
EXPECTED=$WORK/expected.exe
cp "$ORIGINAL" "$EXPECTED"

start_program
wait_screen "the first screen" screen_has "Hit points"
press Right
wait_screen "focus on the record list" focus_is record
press Right
wait_screen "focus on the field list" focus_is field

# Moves the field cursor down from the first field to slot SLOT, which
# must then be named FIELD: one PageDown when that is 19 fields or more
# away, then Down one field at a time.
goto_field() {  # SLOT FIELD
  local left=$1 k
  if [ "$left" -ge 19 ]; then
    press_and_wait_change PageDown
    left=$((left - 19))
  fi
  for ((k = 0; k < left; ++k)); do press_and_wait_change Down; done
  local row=$((4 + ($1 < 19 ? $1 : 19)))
  wait_screen "the field cursor on $2" field_cursor_on "$row" "$2"
  FIELD_ROW=$row
}

# The edit panel has closed and the field list has the keyboard again.
edit_closed() { focus_is field && cell_is 15 5 " "; }

# The file must now hold the expected bytes while the program still runs.
expect_written() {  # WHAT
  program_ended && fail "the program ended during the edit"
  expect_same_bytes "$EXPECTED" "$TARGET" "$1"
  if cmp -s "$ORIGINAL" "$EXPECTED"; then fail "the case changes no byte: it would prove nothing"; fi
}

case "$CASE" in
number)
  offset=$((unitsBase + hitPointsAt))
  old=$(file_le "$TARGET" "$offset" 2)
  [ "$old" != 1234 ] || fail "the demo already holds 1234 hit points"
  goto_field 6 "Hit points"
  press Enter
  wait_screen "the number entry" text_at 17 12 "[ ${old}_"
  focus_is edit || fail "the edit panel frame is not double"
  row_has 7 "Option    : Hit points" || fail "the edit panel does not name the field"
  row_has 9 "Old value : $old" || fail "the edit panel does not show the old value $old"
  press BSpace BSpace BSpace BSpace BSpace BSpace
  wait_screen "the emptied entry line" text_at 17 12 "[ __________________ ]"
  type_text 1234
  wait_screen "1234 on the entry line" text_at 17 12 "[ 1234______________ ]"
  press Enter
  wait_screen "the edit panel closed" edit_closed
  [[ "$(cells "$FIELD_ROW" 59 78)" == "1234 "* ]] || fail "the field list does not show 1234"
  patch_bytes "$EXPECTED" "$offset" D2 04
  expect_written "the number was not stored as D2 04 alone"
  ;;

reference)
  offset=$((unitsBase + wsaFileAt))
  newOffset=$signatureOffset  # the text there is DUNE2.EXE
  stored=$(printf '%08X' $((newOffset + referenceBase)))
  shown="${stored:0:2} ${stored:2:2} ${stored:4:2} ${stored:6:2}"
  goto_field 3 "WSA file code ref."
  press Enter
  wait_screen "the reference editor" row_has 14 "WARNING - Don't edit these unless you know"
  row_has 10 "Old value : " || fail "the reference editor does not show the old value"
  press BSpace BSpace BSpace BSpace BSpace BSpace BSpace
  wait_screen "the emptied entry line" text_at 17 12 "[ __________________ ]"
  type_text "$newOffset"
  wait_screen "the offset on the entry line" text_at 17 12 "[ $newOffset${underscores:${#newOffset}} ]"
  press Enter
  wait_screen "the preview" row_has 15 'New string: "DUNE2.EXE"'
  row_has 14 "New value : $shown  (offset $newOffset)" || fail "the preview does not show $shown (offset $newOffset)"
  row_has 17 "[ENTER]/[SPACE]: save     [ESC]: cancel" || fail "the preview does not say how to save"
  cmp -s "$ORIGINAL" "$TARGET" || fail "the reference was written before it was confirmed"
  press Enter
  wait_screen "the edit panel closed" edit_closed
  [[ "$(cells "$FIELD_ROW" 59 78)" == "DUNE2.EXE "* ]] || fail "the field list does not show DUNE2.EXE"
  patch_bytes "$EXPECTED" "$offset" "${stored:6:2}" "${stored:4:2}" "${stored:2:2}" "${stored:0:2}"
  expect_written "the reference was not stored as $shown, little-endian"
  ;;

owner)
  offset=$((unitsBase + ownerAt))
  old=$(file_le "$TARGET" "$offset" 1)
  if ((old & 1)); then before="* HARKONNEN" after="  harkonnen"; else before="  harkonnen" after="* HARKONNEN"; fi
  goto_field 23 "Owner"
  press Enter
  wait_screen "the house list" text_at 17 12 "[ $before"
  row_has 13 "atreides" || row_has 13 "ATREIDES" || fail "the house list lacks Atreides on its second line"
  press Space
  wait_screen "the first house toggled" text_at 17 12 "[ $after"
  patch_bytes "$EXPECTED" "$offset" "$(printf '%02X' $((old ^ 1)))"
  expect_written "Space did not invert bit 0 of the owner byte at once"
  press Enter
  wait_screen "the edit panel closed" edit_closed
  expect_written "closing the house list changed the file"
  ;;

movement)
  offset=$((unitsBase + movementAt))
  old=$(file_le "$TARGET" "$offset" 1)
  ((old <= 5)) || fail "the demo's movement type $old has no name"
  if ((old < 5)); then key=Down new=$((old + 1)); else key=Up new=$((old - 1)); fi
  goto_field 31 "Movement type"
  press Enter
  wait_screen "the movement list on ${movementNames[$old]}" cell_is 17 $((12 + old)) "["
  upper=${movementNames[$old]^^}
  [[ "$(cells $((12 + old)) 19 37)" == "$upper"* ]] || fail "the stored movement type is not in capitals"
  press "$key"
  wait_screen "the movement list cursor on ${movementNames[$new]}" cell_is 17 $((12 + new)) "["
  press Enter
  wait_screen "the edit panel closed" edit_closed
  [[ "$(cells "$FIELD_ROW" 59 78)" == "${movementNames[$new]} "* ]] ||
    fail "the field list does not show ${movementNames[$new]}"
  patch_bytes "$EXPECTED" "$offset" "$(printf '%02X' "$new")"
  expect_written "the movement type was not stored as $new in the first byte alone"
  ;;

cancel)
  offset=$((unitsBase + movementAt))
  old=$(file_le "$TARGET" "$offset" 1)
  ((old < 5)) || fail "the demo's movement type $old is the last or has no name"
  goto_field 31 "Movement type"
  press Enter
  wait_screen "the movement list on ${movementNames[$old]}" cell_is 17 $((12 + old)) "["
  press Down
  wait_screen "the movement list cursor on ${movementNames[$old + 1]}" cell_is 17 $((12 + old + 1)) "["
  press Escape
  wait_screen "the edit panel closed" edit_closed
  program_ended && fail "Esc in the list ended the program"
  [[ "$(cells "$FIELD_ROW" 59 78)" == "${movementNames[$old]} "* ]] ||
    fail "the field list does not show ${movementNames[$old]} any more"
  expect_same_bytes "$ORIGINAL" "$TARGET" "Esc in the list wrote the field"
  ;;

*)
  fail "unknown case '$CASE'"
  ;;
esac

press Escape
expect_exit 0
expect_same_bytes "$EXPECTED" "$TARGET" "quitting changed the file"
echo "PASS"
