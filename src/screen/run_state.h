#pragma once

#include <array>
#include <cstdint>

#include "console/console.h"
#include "base/text.h"
#include "schema/section_catalog.h"
#include "schema/section_loader.h"
#include "target/target_file.h"

namespace tabulith {

// The four panels that can have the keyboard, numbered as the tables that
// are indexed by them.
enum PanelId : int32_t {
  SectionPanel = 1,
  EntryPanel = 2,
  OptionPanel = 3,
  EditPanel = 4,
};

// The position of one list: its cursor row inside the window, the item in
// the window's first row, the window's rows minus 1 and the last item.
struct ListState {
  int32_t cursorRow = 0;
  int32_t topIndex = 0;
  int32_t windowLast = 0;
  int32_t lastIndex = 0;

  int32_t selected() const { return topIndex + cursorRow; }
};

inline constexpr int choiceItemSlots = 31;
using ChoiceItems = std::array<Text, choiceItemSlots>;

// Everything one run of the editor works on, passed by reference to every
// routine: the console, the open target file, the keyboard focus, the four
// list positions, and the loaded
// section's catalog, record names and current choice list lines.
struct RunState {
  RunState(Console& console_, TargetFile& target_) : console(console_), target(target_) {}

  Console& console;
  TargetFile& target;
  PanelId currentPanel = SectionPanel;
  std::array<ListState, 5> listState{};  // indexed by PanelId; slot 0 unused
  EntryNames entryNames;
  ChoiceItems choiceItems;
  FieldCatalog activeFields;

  ListState& list(PanelId panel) { return listState[panel]; }
  ListState& currentList() { return listState[currentPanel]; }
  // The section, record and field that the three list cursors select.
  int32_t selectedSection() const { return listState[SectionPanel].selected(); }
  int32_t selectedEntry() const { return listState[EntryPanel].selected(); }
  int32_t selectedField() const { return listState[OptionPanel].selected(); }
};

}  // namespace tabulith
