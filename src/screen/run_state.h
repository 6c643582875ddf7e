#pragma once

#include <array>
#include <cstdint>

#include "base/text.h"
#include "console/console.h"
#include "schema/section_catalog.h"
#include "schema/section_loader.h"
#include "screen/key_wait_console.h"
#include "screen/list_state.h"
#include "screen/screen_layout.h"
#include "target/target_file.h"

namespace tabulith {

inline constexpr int choiceItemSlots = 31;
using ChoiceItems = std::array<Text, choiceItemSlots>;

// The state of one run of the editor, for the routines that change it: the
// console and the open target file, the panel with the keyboard, the
// position of each panel's list, the loaded section's record names and the
// lines of the last choice list built. The console the
// routines draw on is the given one behind a KeyWaitConsole, so no joined
// read outlasts a wait for a key.
struct RunState {
  RunState(Console& console_, TargetFile& target_) : keyWaits(console_, target_), console(keyWaits), target(target_) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  KeyWaitConsole keyWaits;
  Console& console;
  TargetFile& target;
  Panel currentPanel = SectionsPanel;
  std::array<ListState, panelCount> lists{};  // indexed by Panel
  RecordNames recordNames;
  ChoiceItems choiceItems;
  // The edit panel was drawn over the lists since they were last drawn whole.
  bool editPanelDrawn = true;

  ListState& list(Panel panel) { return lists[panel]; }
  const ListState& list(Panel panel) const { return lists[panel]; }
  ListState& currentList() { return lists[currentPanel]; }
  // The section, record and field that the three list cursors select.
  int32_t selectedSection() const { return lists[SectionsPanel].selected(); }
  int32_t selectedRecord() const { return lists[RecordsPanel].selected(); }
  int32_t selectedField() const { return lists[FieldsPanel].selected(); }
  FieldAddress selectedAddress() const { return {selectedSection(), selectedRecord(), selectedField()}; }
  // The catalog of the loaded section, the selected one.
  const FieldCatalog& activeFields() const { return sectionTable[selectedSection()].fields; }
};

}  // namespace tabulith
