#include "editors/choice_lists.h"

#include <algorithm>

#include "console/key_codes.h"
#include "editors/lock_notice.h"
#include "schema/field_codec.h"
#include "schema/field_values.h"
#include "schema/value_names.h"

namespace tabulith {

namespace {

Text flagLine(bool set, const Text& name) { return set ? Text("* ") + upperCase(name) : Text("  ") + lowerCase(name); }

Text pickLine(bool current, const Text& name) { return current ? upperCase(name) : lowerCase(name); }

// The name of flag `flag` of a flag list: the type's own name for it, or,
// for a type without names, the name of that Structures record.
Text flagName(TargetFile& target, const FieldTypeInfo& type, int32_t flag) {
  const size_t index = static_cast<size_t>(flag);
  // Checked for each flag: with 5 names, flags 0 to 4 use them and flag 5 asks structureName() for
  // record 5.
  return index < type.names.size() ? type.names[index] : structureName(target, flag);
}

}  // namespace

void buildChoiceList(EditorState& state, TargetFile& target) {
  const FieldAddress address = state.selectedAddress();
  ChoiceItems& items = state.choiceItems;
  ListState& list = state.list(Panel::edit);
  const FieldTypeInfo& type = state.selectedType();
  if (!isListEditor(type.editor)) return;
  auto joined = joinDisplayReads(target);
  int32_t count = 0;
  switch (type.editor) {
    case FieldEditor::flagList: {
      BitFlags flags = readBitfield(target, type.size, address);
      for (int32_t i = 0; i < type.flagCount; ++i) {
        items[i] = flagLine(flags.test(static_cast<size_t>(i)), flagName(target, type, i));
      }
      count = type.flagCount;
      break;
    }
    case FieldEditor::nameList: {
      const int32_t stored = readFieldByte(target, address);
      count = static_cast<int32_t>(type.names.size());
      for (int32_t i = 0; i < count; ++i) items[i] = pickLine(i == stored, type.names[static_cast<size_t>(i)]);
      break;
    }
    case FieldEditor::unitList: {
      const int32_t stored = readFieldByte(target, address);
      count = 1 + sectionTable[unitsSection].recordCount;
      items[0] = noneText;
      for (int32_t i = 1; i < count; ++i) items[i] = pickLine(i - 1 == stored, unitName(target, i - 1));
      break;
    }
    default:
      return;
  }
  list.windowRows = choiceWindowRows;
  list.itemCount = count;
}

void startChoiceList(EditorState& state, TargetFile& target) {
  const FieldAddress address = state.selectedAddress();
  ListState& list = state.list(Panel::edit);
  switch (state.selectedEditor()) {
    case FieldEditor::nameList: {
      const int32_t stored = readFieldByte(target, address);
      if (!(formatFieldValue(target, state.activeFields(), address) == invalidTypeText)) {
        moveDown(list, stored);
      }
      break;
    }
    case FieldEditor::unitList: {
      // The line of unit n is n + 1, after "None" for 255; 254 stays on "None" too.
      const int32_t line = (readFieldByte(target, address) + 1) % 256;
      if (line != 255) moveDown(list, line);
      break;
    }
    default:  // a flag list starts on its first line, as built
      return;
  }
  buildChoiceList(state, target);
}

namespace {

EditorNext applyFlagChoice(EditorState& state, TargetFile& target, uint8_t key, int32_t byteCount,
                           FieldAddress address) {
  if (key == keyEnter) return EditorNext::closes;
  if (readOnlyRefused(state)) return EditorNext::stays;
  BitFlags flags = readBitfield(target, byteCount, address);
  flags.flip(static_cast<size_t>(state.list(Panel::edit).selected()));
  // Refused, the list shows the flags as they still are.
  lockRefused(state, target, writeBitfield(target, byteCount, flags, address));
  buildChoiceList(state, target);
  return EditorNext::stays;
}

EditorNext applySingleChoice(EditorState& state, TargetFile& target, FieldAddress address, bool isUnitList) {
  StoredValue choice;
  choice.number = state.list(Panel::edit).selected();
  if (isUnitList) choice.number -= 1;
  // Refused, the list stays open on the value picked.
  if (readOnlyRefused(state)) return EditorNext::stays;
  if (lockRefused(state, target, writeStored(target, state.activeFields()[address.field].type, address, choice))) {
    return EditorNext::stays;
  }
  return EditorNext::closes;
}

// Space or Enter in an open list: toggles a flag (written at once) or writes
// the chosen value and closes the list.
EditorNext applyChoice(EditorState& state, TargetFile& target, uint8_t key) {
  const FieldAddress address = state.selectedAddress();
  const FieldTypeInfo& type = state.selectedType();
  switch (type.editor) {
    case FieldEditor::flagList:
      return applyFlagChoice(state, target, key, type.size, address);
    case FieldEditor::nameList:
      return applySingleChoice(state, target, address, false);
    case FieldEditor::unitList:
      return applySingleChoice(state, target, address, true);
    default:
      return EditorNext::stays;
  }
}

}  // namespace

EditorNext handleChoiceListKey(EditorState& state, TargetFile& target, uint8_t key) {
  if (moveForKey(state.list(Panel::edit), key)) {
    buildChoiceList(state, target);
    return EditorNext::stays;
  }
  if (key == keySpace || key == keyEnter) return applyChoice(state, target, key);
  return EditorNext::ignored;
}

}  // namespace tabulith
