#include "screen/list_panels.h"

#include <algorithm>
#include <array>

#include "schema/field_values.h"
#include "screen/screen_layout.h"

namespace tabulith {

namespace {

constexpr int fieldValueWidth = 20;
// The field list shows names from its text column and values from here on,
// three columns after the divider.
constexpr int32_t fieldValueColumn = panelLayouts[FieldsPanel].markerLeft + 27;

int32_t visibleCount(const ListState& list) { return std::min(list.itemCount, list.windowRows); }

}  // namespace

void drawSectionList(Console& console, const ListState& list) {
  const PanelLayout& layout = panelLayouts[SectionsPanel];
  for (int32_t i = 0; i < visibleCount(list); ++i) {
    writeAt(console, layout.textColumn(), layout.firstRow + i, sectionTable[list.topIndex + i].title);
  }
  parkCursor(console);
}

void drawRecordList(Console& console, const ListState& list, const RecordNames& names) {
  const PanelLayout& layout = panelLayouts[RecordsPanel];
  for (int32_t i = 0; i < visibleCount(list); ++i) {
    writeOverBlanks(console, layout.textColumn(), layout.firstRow + i, names[list.topIndex + i]);
  }
  parkCursor(console);
}

void drawFieldList(Console& console, TargetFile& target, const ListState& list, const FieldCatalog& fields,
                   int32_t section, int32_t record) {
  const PanelLayout& layout = panelLayouts[FieldsPanel];
  for (int32_t i = 0; i < visibleCount(list); ++i) {
    writeAt(console, layout.textColumn(), layout.firstRow + i, fields[list.topIndex + i].name);
  }
  drawFieldValues(console, target, list, fields, section, record);
}

void drawFieldValues(Console& console, TargetFile& target, const ListState& list, const FieldCatalog& fields,
                     int32_t section, int32_t record) {
  const PanelLayout& layout = panelLayouts[FieldsPanel];
  const int32_t count = visibleCount(list);
  // Every value is read before the first is drawn, in reads joined for this
  // one display: a failed read leaves the column as it was.
  std::array<Text, panelLayouts[FieldsPanel].rows> values;
  auto joined = joinDisplayReads(target);
  for (int32_t i = 0; i < count; ++i) {
    values[i] = formatFieldValue(target, fields, {section, record, list.topIndex + i}).prefix(fieldValueWidth);
  }
  for (int32_t i = 0; i < count; ++i) writeOverBlanks(console, fieldValueColumn, layout.firstRow + i, values[i]);
  parkCursor(console);
}

void drawListContents(const RunState& state, Panel panel) {
  switch (panel) {
    case SectionsPanel:
      drawSectionList(state.console, state.list(SectionsPanel));
      break;
    case RecordsPanel:
      drawRecordList(state.console, state.list(RecordsPanel), state.recordNames);
      break;
    case FieldsPanel:
      drawFieldList(state.console, state.target, state.list(FieldsPanel), state.activeFields(), state.selectedSection(),
                    state.selectedRecord());
      break;
    case EditPanel:
      break;
  }
}

void drawListCursorMarkers(const RunState& state) {
  for (int32_t panel = 0; panel < listPanelCount; ++panel) {
    drawCursorMarkers(state.console, static_cast<Panel>(panel), state.lists[panel]);
  }
}

void drawFieldValues(const RunState& state) {
  drawFieldValues(state.console, state.target, state.list(FieldsPanel), state.activeFields(), state.selectedSection(),
                  state.selectedRecord());
}

void drawAllListContents(const RunState& state) {
  for (int32_t panel = 0; panel < listPanelCount; ++panel) drawListContents(state, static_cast<Panel>(panel));
}

void drawListFrames(const RunState& state) {
  for (int32_t panel = 0; panel < listPanelCount; ++panel) {
    drawPanelFrame(state.console, static_cast<Panel>(panel), panel == state.currentPanel);
  }
}

void refreshScreen(const RunState& state) {
  drawListFrames(state);
  drawCursorMarkers(state.console, state.currentPanel, state.list(state.currentPanel));
}

void redrawAll(RunState& state) {
  clearWorkArea(state.console);
  drawListFrames(state);
  drawAllListContents(state);
  drawListCursorMarkers(state);
  state.editPanelDrawn = false;
}

void redrawLists(RunState& state, Panel previous) {
  if (state.editPanelDrawn) {
    redrawAll(state);
    return;
  }
  // Only the edit panel draws over the lists. Without it since the last
  // redraw, the work area shows the lists as a redraw draws them, but for
  // the frames whose focus changed and the values, which the file may have
  // changed since: only those are drawn again. (The markers move only with
  // a list's own keys, which draw them.)
  if (previous != state.currentPanel) {
    drawPanelFrame(state.console, previous, false);
    drawPanelFrame(state.console, state.currentPanel, true);
  }
  drawFieldValues(state);
}

void loadSection(RunState& state) {
  int32_t section = state.selectedSection();
  const SectionDef& def = sectionTable[section];
  state.list(FieldsPanel).itemCount = def.fieldCount;
  state.list(RecordsPanel).itemCount = def.recordCount;
  loadRecordNames(state.target, section, state.recordNames);
}

void resetDependentLists(RunState& state) {
  for (Panel panel : {RecordsPanel, FieldsPanel}) {
    state.list(panel).topIndex = 0;
    state.list(panel).cursorRow = 0;
    drawCursorMarkers(state.console, panel, state.list(panel));
  }
  drawAllListContents(state);
}

bool handleListKey(RunState& state, uint8_t key) {
  if (!moveForKey(state.currentList(), key)) return false;
  if (state.currentPanel == SectionsPanel) {
    // The other two lists start over, so all three are drawn once, after
    // the section is loaded.
    loadSection(state);
    resetDependentLists(state);
    drawCursorMarkers(state.console, SectionsPanel, state.list(SectionsPanel));
    return true;
  }
  // Only the focused list's marker moves.
  drawListContents(state, state.currentPanel);
  drawCursorMarkers(state.console, state.currentPanel, state.currentList());
  if (state.currentPanel == RecordsPanel) {
    drawFieldValues(state);
  }
  return true;
}

void switchToNextPanel(RunState& state) {
  const Panel previous = state.currentPanel;
  state.currentPanel = static_cast<Panel>((previous + 1) % listPanelCount);
  redrawLists(state, previous);
}

void switchToPreviousPanel(RunState& state) {
  const Panel previous = state.currentPanel;
  state.currentPanel = static_cast<Panel>((previous + listPanelCount - 1) % listPanelCount);
  redrawLists(state, previous);
}

}  // namespace tabulith
