#pragma once

#include <array>
#include <cstdint>

#include "base/text.h"
#include "console/console.h"
#include "schema/field_types.h"
#include "schema/section_catalog.h"
#include "schema/section_loader.h"
#include "screen/list_state.h"
#include "screen/screen_layout.h"
#include "target/target_file.h"

namespace tabulith {

inline constexpr int choiceItemSlots = 31;
using ChoiceItems = std::array<Text, choiceItemSlots>;
// The texts of the field list's value column, by visible row.
using FieldValues = std::array<Text, layoutOf(Panel::fields).rows>;

// The number entry of the edit panel, open on a number or a reference
// field: the line typed so far and what has become of it.
struct NumberEntry {
  enum class Stage : uint8_t {
    typing,      // the entry line takes the keys; Enter ends it
    refused,     // the number was out of range: its message waits for any key
    confirming,  // a reference's preview waits for Enter or Space to save it
  };
  Stage stage = Stage::typing;
  NumberRange range;
  Text oldValue;                            // what follows "Old value : "
  Text typed;                               // on the entry line
  RangeCheck refusal = RangeCheck::inside;  // why a refused number was refused
  // A reference's preview: the reference of the offset typed, the offset it
  // reaches (-1 past the end of the file) and the text there.
  Reference newReference;
  int32_t newOffset = 0;
  int32_t reachedOffset = 0;
  Text newText;
};

// The state of one run of the editor: the console and the open target
// file, the panel with the keyboard, the position of each panel's list, the
// loaded section's record names, the field values as last read, the lines
// of the last choice list built, the edit panel's number entry and its
// notice of a write refused for a lock. The
// routines that take a key change it; the screen is drawn from it alone,
// whole, after each key, so everything it shows is here, down to what an
// earlier list left where an editor draws over part of it.
struct RunState {
  RunState(Console& console_, TargetFile& target_) : console(console_), target(target_) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  Console& console;
  TargetFile& target;
  Panel currentPanel = Panel::sections;
  std::array<ListState, panelCount> lists{};  // by indexOf(Panel)
  RecordNames recordNames;
  FieldValues fieldValues;
  ChoiceItems choiceItems;
  NumberEntry entry;
  // Why the last key's write was not made: another program held the
  // file's lock. Shown in the edit panel until the next key.
  Text lockNotice;

  ListState& list(Panel panel) { return lists[indexOf(panel)]; }
  const ListState& list(Panel panel) const { return lists[indexOf(panel)]; }
  ListState& currentList() { return list(currentPanel); }
  // The section, record and field that the three list cursors select.
  int32_t selectedSection() const { return list(Panel::sections).selected(); }
  int32_t selectedRecord() const { return list(Panel::records).selected(); }
  int32_t selectedField() const { return list(Panel::fields).selected(); }
  FieldAddress selectedAddress() const { return {selectedSection(), selectedRecord(), selectedField()}; }
  // The catalog of the loaded section, the selected one.
  const FieldCatalog& activeFields() const { return sectionTable[selectedSection()].fields; }
  // The editor of the selected field, which the edit panel runs when open.
  FieldEditor selectedEditor() const { return fieldTypeInfo(activeFields()[selectedField()].type).editor; }
  // The edit panel is open with its number entry.
  bool entryOpen() const {
    const FieldEditor editor = selectedEditor();
    return currentPanel == Panel::edit && (editor == FieldEditor::numberEntry || editor == FieldEditor::referenceEntry);
  }
};

}  // namespace tabulith
