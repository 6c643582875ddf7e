/*
 * Ties the three lists to the file and the screen. A key first moves a cursor, then a newly chosen
 * section is loaded, and last the visible field values are read into the run state; drawing takes
 * everything from that state and never reads the file. A routine that moves a selection therefore
 * has to finish with readFieldValues, or the value column keeps showing the earlier record.
 */
#include "screen/list_panels.h"

#include <algorithm>
#include <array>

#include "schema/field_values.h"
#include "screen/screen_layout.h"

namespace tabulith {

namespace {

// The values fill columns 59 to 78; the frame's right edge stands in column 79, so a longer text
// would overwrite it.
constexpr int fieldValueWidth = 20;
// The field list shows names from its text column and values from here on,
// three columns after the divider.
constexpr int32_t fieldValueColumn = layoutOf(Panel::fields).markerLeft + 27;

// A list shorter than its window fills only the first rows: 5 items in 15 rows give 5, and 40
// items give 15.
int32_t visibleCount(const ListState& list) { return std::min(list.itemCount, list.windowRows); }

// The visible items of each list.
void drawSectionList(Console& console, const ListState& list) {
  const PanelLayout& layout = layoutOf(Panel::sections);
  for (int32_t i = 0; i < visibleCount(list); ++i) {
    writeAt(console, layout.textColumn(), layout.firstRow + i, sectionTable[list.topIndex + i].title);
  }
}

void drawRecordList(Console& console, const ListState& list, const RecordNames& names) {
  const PanelLayout& layout = layoutOf(Panel::records);
  for (int32_t i = 0; i < visibleCount(list); ++i) {
    writeAt(console, layout.textColumn(), layout.firstRow + i, names[list.topIndex + i]);
  }
}

// The field names, then the values of the visible rows.
void drawFieldList(Console& console, const ListState& list, const FieldCatalog& fields, const FieldValues& values) {
  const PanelLayout& layout = layoutOf(Panel::fields);
  const int32_t count = visibleCount(list);
  for (int32_t i = 0; i < count; ++i) {
    writeAt(console, layout.textColumn(), layout.firstRow + i, fields[list.topIndex + i].name);
  }
  // `values` is indexed by visible row, with the scroll position already applied when it was read,
  // whereas `fields` needs topIndex added.
  for (int32_t i = 0; i < count; ++i) writeAt(console, fieldValueColumn, layout.firstRow + i, values[i]);
}

}  // namespace

// The background goes first because it blanks the whole work area, and the markers last because
// drawing them parks the cursor.
void drawLists(const RunState& state) {
  Console& console = state.console;
  drawListBackground(console, state.currentPanel);
  drawSectionList(console, state.list(Panel::sections));
  drawRecordList(console, state.list(Panel::records), state.recordNames);
  drawFieldList(console, state.list(Panel::fields), state.activeFields(), state.fieldValues);
  for (Panel panel : listPanels) drawCursorMarkers(console, panel, state.list(panel));
}

void readFieldValues(RunState& state) {
  const ListState& list = state.list(Panel::fields);
  const FieldAddress first = state.selectedAddress();
  // Filled apart and stored only after the last row, so an exception midway leaves the shown
  // values as they were. Rows past the last item stay empty.
  FieldValues values;
  auto joined = joinDisplayReads(state.target);
  for (int32_t i = 0; i < visibleCount(list); ++i) {
    values[i] = formatFieldValue(state.target, state.activeFields(), {first.section, first.record, list.topIndex + i})
                    .prefix(fieldValueWidth);
  }
  state.fieldValues = values;
}

// Sets the item counts but not the positions; handleListKey puts those back to 0, since an old
// topIndex may lie beyond the new counts.
void loadSection(RunState& state) {
  int32_t section = state.selectedSection();
  const SectionDef& def = sectionTable[section];
  state.list(Panel::fields).itemCount = def.fieldCount;
  state.list(Panel::records).itemCount = def.recordCount;
  loadRecordNames(state.target, section, state.recordNames);
}

bool handleListKey(RunState& state, uint8_t key) {
  if (!moveForKey(state.currentList(), key)) return false;
  if (state.currentPanel == Panel::sections) {
    loadSection(state);
    // Has to come before readFieldValues, which takes the record and the first field from these
    // positions.
    for (Panel panel : {Panel::records, Panel::fields}) {
      state.list(panel).topIndex = 0;
      state.list(panel).cursorRow = 0;
    }
  }
  readFieldValues(state);
  return true;
}

void switchToNextPanel(RunState& state) {
  state.currentPanel = listPanels[(indexOf(state.currentPanel) + 1) % listPanelCount];
  readFieldValues(state);
}

void switchToPreviousPanel(RunState& state) {
  // Adding listPanelCount keeps the unsigned index from wrapping below 0: from sections, (0 + 3 -
  // 1) % 3 is 2, the field list.
  state.currentPanel = listPanels[(indexOf(state.currentPanel) + listPanelCount - 1) % listPanelCount];
  readFieldValues(state);
}

}  // namespace tabulith
