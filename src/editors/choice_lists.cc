#include "editors/choice_lists.h"

#include <algorithm>

#include "console/key_codes.h"
#include "editors/edit_panel.h"
#include "schema/field_values.h"
#include "schema/value_names.h"
#include "screen/list_panels.h"
#include "screen/screen_layout.h"

namespace tabulith {

namespace {

Text flagLine(bool set, const Text& name) { return set ? Text("* ") + upperCase(name) : Text("  ") + lowerCase(name); }

Text pickLine(bool current, const Text& name) { return current ? upperCase(name) : lowerCase(name); }

// The name of flag `flag` of a flag list: the type's own name for it, or,
// for a type without names, the name of that Structures record.
Text flagName(TargetFile& target, const FieldTypeInfo& type, int32_t flag) {
  const size_t index = static_cast<size_t>(flag);
  return index < type.names.size() ? type.names[index] : structureName(target, flag);
}

const FieldTypeInfo& selectedType(const RunState& state) {
  return fieldTypeInfo(state.activeFields()[state.selectedField()].type);
}

}  // namespace

void buildChoiceList(RunState& state) {
  const FieldAddress address = state.selectedAddress();
  ChoiceItems& items = state.choiceItems;
  ListState& list = state.list(Panel::edit);
  TargetFile& target = state.target;
  const FieldTypeInfo& type = selectedType(state);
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

void startChoiceList(RunState& state) {
  const FieldAddress address = state.selectedAddress();
  ListState& list = state.list(Panel::edit);
  switch (selectedType(state).editor) {
    case FieldEditor::nameList: {
      const int32_t stored = readFieldByte(state.target, address);
      if (!(formatFieldValue(state.target, state.activeFields(), address) == invalidTypeText)) {
        moveDown(list, stored);
      }
      break;
    }
    case FieldEditor::unitList: {
      // The line of unit n is n + 1, after "None" for 255; 254 stays on "None" too.
      const int32_t line = (readFieldByte(state.target, address) + 1) % 256;
      if (line != 255) moveDown(list, line);
      break;
    }
    default:  // a flag list starts on its first line, as built
      return;
  }
  buildChoiceList(state);
}

namespace {

void applyFlagChoice(RunState& state, uint8_t key, int32_t byteCount, FieldAddress address) {
  if (key == keySpace) {
    BitFlags flags = readBitfield(state.target, byteCount, address);
    flags.flip(static_cast<size_t>(state.list(Panel::edit).selected()));
    // Refused, the list shows the flags as they still are.
    lockRefused(state, writeBitfield(state.target, byteCount, flags, address));
    buildChoiceList(state);
  } else if (key == keyEnter) {
    closeEditPanel(state);
  }
}

void applySingleChoice(RunState& state, FieldAddress address, bool isUnitList) {
  int32_t value = state.list(Panel::edit).selected();
  if (isUnitList) value -= 1;
  // Refused, the list stays open on the value picked.
  if (lockRefused(state, state.target.writeByteAt(fieldFileOffset(address), static_cast<uint8_t>(value & 0xFF)))) {
    return;
  }
  closeEditPanel(state);
}

// Space or Enter in an open list: toggles a flag (written at once) or writes
// the chosen value and closes the list.
void applyChoice(RunState& state, uint8_t key) {
  const FieldAddress address = state.selectedAddress();
  const FieldTypeInfo& type = selectedType(state);
  switch (type.editor) {
    case FieldEditor::flagList:
      applyFlagChoice(state, key, type.size, address);
      break;
    case FieldEditor::nameList:
      applySingleChoice(state, address, false);
      break;
    case FieldEditor::unitList:
      applySingleChoice(state, address, true);
      break;
    default:
      break;
  }
}

}  // namespace

bool handleChoiceListKey(RunState& state, uint8_t key) {
  if (moveForKey(state.list(Panel::edit), key)) {
    buildChoiceList(state);
  } else if (key == keySpace || key == keyEnter) {
    applyChoice(state, key);
  } else {
    return false;
  }
  return true;
}

Text choiceLine(const RunState& state, int32_t index) {
  const PanelLayout& layout = layoutOf(Panel::edit);
  return state.choiceItems[index].prefix(layout.markerRight - layout.textColumn());
}

void drawChoiceList(const RunState& state) {
  Console& console = state.console;
  const ListState& list = state.list(Panel::edit);
  const PanelLayout& layout = layoutOf(Panel::edit);
  const int32_t shown = std::min(list.itemCount, list.windowRows);
  for (int32_t i = 0; i < shown; ++i) {
    writeAt(console, layout.textColumn(), layout.firstRow + i, choiceLine(state, list.topIndex + i));
  }
  drawCursorMarkers(console, Panel::edit, list);
}

}  // namespace tabulith
