#pragma once

#include <array>
#include <cstdint>

#include "base/text.h"
#include "model/list_state.h"
#include "model/panel.h"
#include "schema/field_types.h"
#include "schema/reference.h"
#include "schema/section_catalog.h"
#include "schema/section_loader.h"
#include "target/target_file.h"

namespace tabulith {

inline constexpr int choiceItemSlots = 31;
using ChoiceItems = std::array<Text, choiceItemSlots>;
// The texts of the field list's value column, by visible row.
using FieldValues = std::array<Text, windowRows(Panel::fields)>;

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

// The state of the editor, a plain value: the panel with the keyboard, the
// position of each panel's list, the loaded section's record names, the
// value texts of the field list as last read, the lines of the last choice
// list built, the edit panel's number entry and its notice of a write
// refused for a lock. The key dispatch and the editors change it (reading
// and writing the file they are handed); the screen is drawn from it alone,
// whole, after each key, so everything it shows is here, down to what an
// earlier list left where an editor draws over part of it.
struct EditorState {
  Panel currentPanel = Panel::sections;
  std::array<ListState, panelCount> lists{};  // by indexOf(Panel)
  RecordNames recordNames;
  FieldValues fieldValues;
  ChoiceItems choiceItems;
  NumberEntry entry;
  // Why the last key's write was not made: another program held the
  // file's lock. Shown in the edit panel until the next key.
  Text lockNotice;
  // The file was opened for reading only: every confirmed change is
  // refused with a notice, and nothing is written.
  bool readOnly = false;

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
  // The type of the selected field, and the editor the edit panel runs on
  // it when open.
  const FieldTypeInfo& selectedType() const { return fieldTypeInfo(activeFields()[selectedField()].type); }
  FieldEditor selectedEditor() const { return selectedType().editor; }
  // The edit panel is open with its number entry.
  bool entryOpen() const {
    const FieldEditor editor = selectedEditor();
    return currentPanel == Panel::edit && (editor == FieldEditor::numberEntry || editor == FieldEditor::referenceEntry);
  }
};

// The state a run starts in: the section list with the keyboard, every list
// at its top, the Units section loaded from `target` with its field values.
EditorState startingState(TargetFile& target);
// Makes the section under the section list's cursor the loaded one: its
// record names read from `target`, and the item counts of the record and
// field lists.
void loadSection(EditorState& state, TargetFile& target);
// Reads the value texts of the field list's visible rows from `target`, in
// reads joined for this one display: a failed read changes none of them.
void readFieldValues(EditorState& state, TargetFile& target);
// Gives the keyboard back to the field list, the edit panel's list back at
// its top.
void closeEditPanel(EditorState& state);

}  // namespace tabulith
