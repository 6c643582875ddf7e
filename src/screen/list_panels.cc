#include "screen/list_panels.h"

#include <algorithm>
#include <array>

#include "screen/screen_layout.h"

namespace tabulith {

namespace {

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

void drawLists(Console& console, const EditorState& state) {
  drawListBackground(console, state.currentPanel);
  drawSectionList(console, state.list(Panel::sections));
  drawRecordList(console, state.list(Panel::records), state.recordNames);
  drawFieldList(console, state.list(Panel::fields), state.activeFields(), state.fieldValues);
  for (Panel panel : listPanels) drawCursorMarkers(console, panel, state.list(panel));
}

}  // namespace tabulith
