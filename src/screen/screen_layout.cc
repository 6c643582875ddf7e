#include "screen/screen_layout.h"

namespace tabulith {

namespace {

// The rows of one frame: the top, every row between, the bottom.
struct FrameRows {
  Text top, middle, bottom;
};

// One row of a frame: `edge` at both ends, `divider` in the divider's
// column, `inner` between.
constexpr Text frameRow(const PanelLayout& layout, uint8_t left, uint8_t inner, uint8_t divider, uint8_t right) {
  Text row;
  row.append(left);
  for (int32_t column = 2; column < layout.width; ++column) row.append(column == layout.divider ? divider : inner);
  row.append(right);
  return row;
}

constexpr FrameRows frameRows(const PanelLayout& layout, const FrameSet& set) {
  return {frameRow(layout, set.topLeft, set.horizontal, set.teeDown, set.topRight),
          frameRow(layout, set.vertical, ' ', set.vertical, set.vertical),
          frameRow(layout, set.bottomLeft, set.horizontal, set.teeUp, set.bottomRight)};
}

// By panel, then unfocused and focused.
constexpr auto allFrameRows = [] {
  std::array<std::array<FrameRows, 2>, panelCount> rows{};
  for (size_t panel = 0; panel < rows.size(); ++panel) {
    rows[panel] = {frameRows(panelLayouts[panel], singleFrame), frameRows(panelLayouts[panel], doubleFrame)};
  }
  return rows;
}();

// The rows of the work area but its last (which is blank), as the lists
// start them: blank but for the three list frames, the focused one double.
// By the focused panel; for Panel::edit all three are single.
using WorkAreaRows = std::array<Text, Console::rows - workAreaFirstRow>;
constexpr auto listBackgrounds = [] {
  std::array<WorkAreaRows, panelCount> backgrounds{};
  for (size_t focused = 0; focused < backgrounds.size(); ++focused) {
    std::array<std::array<char, Console::columns>, Console::rows - workAreaFirstRow> cells{};
    for (auto& row : cells) row.fill(' ');
    for (size_t panel = 0; panel < listPanelCount; ++panel) {
      const PanelLayout& layout = panelLayouts[panel];
      const FrameRows& rows = allFrameRows[panel][panel == focused ? 1 : 0];
      for (int32_t r = 0; r < layout.height; ++r) {
        const Text& text = r == 0 ? rows.top : r == layout.height - 1 ? rows.bottom : rows.middle;
        auto& row = cells[static_cast<size_t>(layout.top + r - workAreaFirstRow)];
        for (int32_t c = 0; c < text.length(); ++c)
          row[static_cast<size_t>(layout.left - 1 + c)] = static_cast<char>(text[c]);
      }
    }
    for (size_t r = 0; r < cells.size(); ++r)
      backgrounds[focused][r] = Text(std::string_view(cells[r].data(), cells[r].size()));
  }
  return backgrounds;
}();

}  // namespace

void parkCursor(Console& console) { console.moveCursor(parkColumn, parkRow); }

void writeAt(Console& console, int32_t column, int32_t row, const Text& text) {
  console.moveCursor(column, row);
  console.writeText(text);
}

void drawPanelFrame(Console& console, Panel panel, bool focused) {
  const PanelLayout& layout = layoutOf(panel);
  const FrameRows& rows = allFrameRows[indexOf(panel)][focused ? 1 : 0];
  const int32_t bottom = layout.top + layout.height - 1;
  writeAt(console, layout.left, layout.top, rows.top);
  for (int32_t row = layout.top + 1; row < bottom; ++row) writeAt(console, layout.left, row, rows.middle);
  writeAt(console, layout.left, bottom, rows.bottom);
}

void drawCursorMarkers(Console& console, Panel panel, const ListState& list) {
  const PanelLayout& layout = layoutOf(panel);
  const int32_t row = layout.firstRow + list.cursorRow;
  console.moveCursor(layout.markerLeft, row);
  console.writeChar('[');
  console.moveCursor(layout.markerRight, row);
  console.writeChar(']');
  parkCursor(console);
}

void drawListBackground(Console& console, Panel focused) {
  const WorkAreaRows& rows = listBackgrounds[indexOf(focused)];
  for (int row = workAreaFirstRow; row < Console::rows; ++row) {
    writeAt(console, 1, row, rows[static_cast<size_t>(row - workAreaFirstRow)]);
  }
  // The last row is blank; a text reaching its last column would scroll
  // the screen.
  console.moveCursor(1, Console::rows);
  console.clearToLineEnd();
}

}  // namespace tabulith
