/*
 * Builds the editor's state and refreshes it from the target file. A start sets up the lists, then
 * runs loadSection before readFieldValues, because the number of value rows read depends on the
 * field count that loadSection stores for the selected section. Both work from the list cursors,
 * so these must be in place first.
 */
#include "model/editor_state.h"

#include <algorithm>

#include "schema/field_values.h"

namespace tabulith {

namespace {

constexpr int fieldValueWidth = 20;

}  // namespace

EditorState startingState(TargetFile& target) {
  EditorState state;
  const SectionDef& units = sectionTable[unitsSection];
  const std::array<int32_t, panelCount> itemCounts = {sectionCount, units.recordCount, units.fieldCount, 1};
  for (size_t panel = 0; panel < state.lists.size(); ++panel) {
    state.lists[panel] = ListState{0, 0, panelWindowRows[panel], itemCounts[panel]};
  }
  loadSection(state, target);
  readFieldValues(state, target);
  return state;
}

void loadSection(EditorState& state, TargetFile& target) {
  const int32_t section = state.selectedSection();
  const SectionDef& def = sectionTable[section];
  state.list(Panel::fields).itemCount = def.fieldCount;
  state.list(Panel::records).itemCount = def.recordCount;
  loadRecordNames(target, section, state.recordNames);
}

void readFieldValues(EditorState& state, TargetFile& target) {
  const ListState& list = state.list(Panel::fields);
  const FieldAddress first = state.selectedAddress();
  // Filled aside and stored whole at the end; rows past the last field stay empty texts, which
  // clears what a longer section left there.
  FieldValues values;
  auto joined = joinDisplayReads(target);
  const int32_t shown = std::min(list.itemCount, list.windowRows);
  for (int32_t i = 0; i < shown; ++i) {
    // With topIndex 5, row 3 shows field 8.
    values[i] = formatFieldValue(target, state.activeFields(), {first.section, first.record, list.topIndex + i})
                    .prefix(fieldValueWidth);
  }
  state.fieldValues = values;
}

void closeEditPanel(EditorState& state) {
  ListState& list = state.list(Panel::edit);
  list.cursorRow = 0;
  list.topIndex = 0;
  state.currentPanel = Panel::fields;
}

}  // namespace tabulith
