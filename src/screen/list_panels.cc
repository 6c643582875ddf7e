#include "screen/list_panels.h"

#include <algorithm>
#include <array>

#include "console/key_codes.h"
#include "schema/field_values.h"
#include "screen/screen_layout.h"

namespace tabulith {

namespace {

constexpr int listTextBlank = 19;
constexpr int optionValueWidth = 20;
constexpr int optionNameOffset = 2;    // from x1 of the option panel
constexpr int optionValueOffset = 27;  // from x1 of the option panel

int32_t visibleLast(const ListState& list) { return std::min(list.lastIndex, list.windowLast); }

}  // namespace

void moveDown(ListState& list, int32_t n) {
  int32_t& c = list.cursorRow;
  int32_t& t = list.topIndex;
  const int32_t w = list.windowLast;
  const int32_t l = list.lastIndex;
  if (n <= 0) return;
  if (c + n < w) {
    c += n;
    return;
  }
  n -= w - c;
  c = w;
  if (n == 0 || w >= l) return;
  t += n;
  if (t > l - w) t = l - w;
}

void moveUp(ListState& list, int32_t n) {
  int32_t& c = list.cursorRow;
  int32_t& t = list.topIndex;
  if (n <= 0) return;
  if (c - n > 0) {
    c -= n;
    return;
  }
  n -= c;
  c = 0;
  if (n == 0) return;
  t -= n;
  if (t < 0) t = 0;
}

bool moveForKey(ListState& list, uint8_t key) {
  switch (key) {
    case keyDown:
      moveDown(list, 1);
      return true;
    case keyUp:
      moveUp(list, 1);
      return true;
    case keyPageDown:
      moveDown(list, list.windowLast);
      return true;
    case keyPageUp:
      moveUp(list, list.windowLast);
      return true;
    case keyEnd:
      moveDown(list, list.lastIndex);
      return true;
    case keyHome:
      moveUp(list, list.lastIndex);
      return true;
    default:
      return false;
  }
}

bool handleListKey(RunState& state, uint8_t key) {
  if (!moveForKey(state.currentList(), key)) return false;
  drawPanelContents(state, state.currentPanel);
  drawAllCursorMarkers(state);
  if (state.currentPanel == SectionPanel) {
    loadSection(state);
    resetDependentLists(state);
  }
  if (state.currentPanel == EntryPanel) drawOptionValues(state);
  return true;
}

void switchToNextPanel(RunState& state) {
  state.currentPanel = state.currentPanel == OptionPanel ? SectionPanel : static_cast<PanelId>(state.currentPanel + 1);
  redrawAll(state);
}

void switchToPreviousPanel(RunState& state) {
  state.currentPanel = state.currentPanel == SectionPanel ? OptionPanel : static_cast<PanelId>(state.currentPanel - 1);
  redrawAll(state);
}

void loadSection(RunState& state) {
  int32_t section = state.selectedSection();
  const SectionDef& def = sectionTable[section];
  state.list(OptionPanel).lastIndex = def.lastField;
  state.list(EntryPanel).lastIndex = def.lastEntry;
  loadSectionContents(state.target, section, state.activeFields, state.entryNames);
}

void drawPanelContents(RunState& state, int32_t panel) {
  switch (panel) {
    case SectionPanel:
      drawSectionList(state);
      break;
    case EntryPanel:
      drawEntryList(state);
      break;
    case OptionPanel:
      drawOptionList(state);
      break;
    default:
      break;
  }
}

void drawSectionList(RunState& state) {
  const ListState& list = state.list(SectionPanel);
  const PanelRect& rect = panelRects[SectionPanel];
  for (int32_t i = 0; i <= visibleLast(list); ++i) {
    state.console.moveCursor(rect.x1 + 2, rect.y1 + i);
    state.console.writeText(sectionTable[list.topIndex + i].title);
  }
  parkCursor(state);
}

void drawEntryList(RunState& state) {
  const ListState& list = state.list(EntryPanel);
  const PanelRect& rect = panelRects[EntryPanel];
  static constexpr Text blanks = Text().paddedTo(listTextBlank);
  for (int32_t i = 0; i <= visibleLast(list); ++i) {
    state.console.moveCursor(rect.x1 + 2, rect.y1 + i);
    state.console.writeText(blanks);
    state.console.moveCursor(rect.x1 + 2, rect.y1 + i);
    state.console.writeText(state.entryNames[list.topIndex + i]);
  }
  parkCursor(state);
}

void drawOptionList(RunState& state) {
  const ListState& list = state.list(OptionPanel);
  const PanelRect& rect = panelRects[OptionPanel];
  for (int32_t i = 0; i <= visibleLast(list); ++i) {
    state.console.moveCursor(rect.x1 + optionNameOffset, rect.y1 + i);
    state.console.writeText(state.activeFields[list.topIndex + i].name);
  }
  drawOptionValues(state);
}

void drawOptionValues(RunState& state) {
  const ListState& list = state.list(OptionPanel);
  const PanelRect& rect = panelRects[OptionPanel];
  const int32_t k = visibleLast(list);
  const int32_t section = state.selectedSection();
  const int32_t entry = state.selectedEntry();
  // Every value is read before the first is drawn, in reads joined for this
  // one display: a failed read leaves the column as it was.
  std::array<Text, 20> values;
  auto joined = joinTableReads(state.target);
  for (int32_t i = 0; i <= k; ++i) {
    values[i] = formatFieldValue(state.target, state.activeFields, section, entry, list.topIndex + i)
                    .prefix(optionValueWidth);
  }
  static constexpr Text blanks = Text().paddedTo(listTextBlank);
  for (int32_t i = 0; i <= k; ++i) {
    state.console.moveCursor(rect.x1 + optionValueOffset, rect.y1 + i);
    state.console.writeText(blanks);
    state.console.moveCursor(rect.x1 + optionValueOffset, rect.y1 + i);
    state.console.writeText(values[i]);
  }
  parkCursor(state);
}

void resetDependentLists(RunState& state) {
  for (PanelId panel : {EntryPanel, OptionPanel}) {
    state.list(panel).topIndex = 0;
    state.list(panel).cursorRow = 0;
    drawCursorMarkers(state, panel);
  }
  for (int32_t panel = SectionPanel; panel <= OptionPanel; ++panel) drawPanelContents(state, panel);
}

}  // namespace tabulith
