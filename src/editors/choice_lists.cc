#include "editors/choice_lists.h"

#include <algorithm>

#include "console/key_codes.h"
#include "schema/field_values.h"
#include "schema/value_names.h"
#include "screen/list_panels.h"
#include "screen/screen_layout.h"

namespace tabulith {

namespace {

constexpr int lineBlank = 19;

Text flagLine(bool set, const Text& name) { return set ? Text("* ") + upperCase(name) : Text("  ") + lowerCase(name); }

Text choiceLine(bool current, const Text& name) { return current ? upperCase(name) : lowerCase(name); }

// The name of flag `flag` of a flag list: the type's own name for it, or,
// for a type without names, the name of that Structures record.
Text flagName(TargetFile& target, const FieldTypeInfo& type, int32_t flag) {
  const size_t index = static_cast<size_t>(flag);
  return index < type.names.size() ? type.names[index] : structureName(target, flag);
}

}  // namespace

void fillChoiceItems(RunState& state, int32_t section, int32_t entry, int32_t field) {
  ChoiceItems& items = state.choiceItems;
  ListState& list = state.list(EditPanel);
  TargetFile& target = state.target;
  const FieldTypeInfo& type = fieldTypeInfo(state.activeFields[field].type);
  const bool isChoice = type.editor == FieldEditor::flagList || type.editor == FieldEditor::nameList ||
                        type.editor == FieldEditor::unitList;
  if (!isChoice) return;
  auto joined = joinTableReads(target);
  int32_t last = -1;
  switch (type.editor) {
    case FieldEditor::flagList: {
      BitFlags flags = readBitfield(target, type.size, section, entry, field);
      for (int32_t i = 0; i < type.flagCount; ++i) {
        items[i] = flagLine(flags.test(static_cast<size_t>(i)), flagName(target, type, i));
      }
      last = type.flagCount - 1;
      break;
    }
    case FieldEditor::nameList: {
      const int32_t stored = readFieldByte(target, section, entry, field);
      const int32_t count = static_cast<int32_t>(type.names.size());
      for (int32_t i = 0; i < count; ++i) items[i] = choiceLine(i == stored, type.names[static_cast<size_t>(i)]);
      last = count - 1;
      break;
    }
    case FieldEditor::unitList: {
      int32_t stored = readFieldByte(target, section, entry, field);
      last = sectionTable[unitsSection].lastEntry + 1;
      items[0] = noneText;
      for (int32_t i = 1; i <= last; ++i) items[i] = choiceLine(i - 1 == stored, unitName(target, i - 1));
      break;
    }
    default:
      return;
  }
  list.windowLast = choiceWindowLast;
  list.lastIndex = last;
}

void drawChoiceList(RunState& state) {
  fillChoiceItems(state, state.selectedSection(), state.selectedEntry(), state.selectedField());
  const ListState& list = state.list(EditPanel);
  const PanelRect& rect = panelRects[EditPanel];
  const int32_t n = std::min(list.lastIndex, list.windowLast);
  static constexpr Text blanks = Text().paddedTo(lineBlank);
  for (int32_t i = 0; i <= n; ++i) {
    state.console.moveCursor(rect.x1 + 2, rect.y1 + i);
    state.console.writeText(blanks);
    state.console.moveCursor(rect.x1 + 2, rect.y1 + i);
    state.console.writeText(state.choiceItems[list.topIndex + i]);
  }
  drawCursorMarkers(state, state.currentPanel);
  parkCursor(state);
}

void startChoiceList(RunState& state, int32_t section, int32_t entry, int32_t field) {
  int32_t v = readFieldByte(state.target, section, entry, field);
  if (!(formatFieldValue(state.target, state.activeFields, section, entry, field) == invalidTypeText)) {
    moveDown(state, v);
  }
  drawChoiceList(state);
}

void startUnitChoiceList(RunState& state, int32_t section, int32_t entry, int32_t field) {
  int32_t index = (readFieldByte(state.target, section, entry, field) + 1) % 256;
  if (index != 255) moveDown(state, index);
  drawChoiceList(state);
}

void applyChoice(RunState& state) {
  const int32_t section = state.selectedSection();
  const int32_t entry = state.selectedEntry();
  const int32_t field = state.selectedField();
  const FieldTypeInfo& type = fieldTypeInfo(state.activeFields[field].type);
  switch (type.editor) {
    case FieldEditor::flagList:
      applyFlagChoice(state, type.size, section, entry, field);
      break;
    case FieldEditor::nameList:
      applySingleChoice(state, section, entry, field, false);
      break;
    case FieldEditor::unitList:
      applySingleChoice(state, section, entry, field, true);
      break;
    default:
      break;
  }
}

void applyFlagChoice(RunState& state, int32_t byteCount, int32_t section, int32_t entry, int32_t field) {
  if (state.currentKey == keySpace) {
    BitFlags flags = readBitfield(state.target, byteCount, section, entry, field);
    flags.flip(static_cast<size_t>(state.list(EditPanel).selected()));
    writeBitfield(state.target, byteCount, flags, section, entry, field);
    drawChoiceList(state);
  } else if (state.currentKey == keyEnter) {
    state.currentPanel = OptionPanel;
    redrawAll(state);
  }
}

void applySingleChoice(RunState& state, int32_t section, int32_t entry, int32_t field, bool isUnitList) {
  int32_t value = state.list(EditPanel).selected();
  if (isUnitList) value -= 1;
  state.target.writeByteAt(fieldFileOffset(section, entry, field), static_cast<uint8_t>(value & 0xFF));
  state.currentPanel = OptionPanel;
  redrawAll(state);
}

}  // namespace tabulith
