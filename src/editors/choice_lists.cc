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
constexpr int32_t structureLines = std::min(8 * 4 - 1, 18);

bool isChoiceType(FieldType type) {
  return type == Ownership || type == SidebarCommand || type == MovementType || type == WeaponType ||
         type == BuildGrid || type == ConstructionOption || type == Prerequisites;
}

Text flagLine(bool set, const Text& name) { return set ? Text("* ") + upperCase(name) : Text("  ") + lowerCase(name); }

Text choiceLine(bool current, const Text& name) { return current ? upperCase(name) : lowerCase(name); }

template <size_t N>
int32_t fillNames(ChoiceItems& items, const std::array<Text, N>& names, int32_t stored) {
  for (int32_t i = 0; i < static_cast<int32_t>(N); ++i) items[i] = choiceLine(i == stored, names[i]);
  return static_cast<int32_t>(N) - 1;
}

}  // namespace

void fillChoiceItems(RunState& state, int32_t section, int32_t entry, int32_t field) {
  ChoiceItems& items = state.choiceItems;
  ListState& list = state.list(EditPanel);
  TargetFile& target = state.target;
  const FieldType type = state.activeFields[field].type;
  if (!isChoiceType(type)) return;
  auto joined = joinDisplayReads(target);
  int32_t last = -1;
  switch (type) {
    case Ownership: {
      BitFlags flags = readOwnerFlags(target, section, entry, field);
      for (size_t h = 0; h < houseNames.size(); ++h) items[h] = flagLine(flags.test(h), houseNames[h]);
      last = static_cast<int32_t>(houseNames.size()) - 1;
      break;
    }
    case SidebarCommand:
      last = fillNames(items, sidebarCommandNames, readFieldByte(target, section, entry, field));
      break;
    case MovementType:
      last = fillNames(items, movementTypeNames, readFieldByte(target, section, entry, field));
      break;
    case BuildGrid:
      last = fillNames(items, buildGridNames, readFieldByte(target, section, entry, field));
      break;
    case WeaponType:
    case ConstructionOption: {
      int32_t stored = readFieldByte(target, section, entry, field);
      last = sectionTable[unitsSection].lastEntry + 1;
      items[0] = noneText;
      for (int32_t i = 1; i <= last; ++i) items[i] = choiceLine(i - 1 == stored, unitName(target, i - 1));
      break;
    }
    case Prerequisites: {
      BitFlags flags = readBitfield(target, 4, section, entry, field);
      for (int32_t s = 0; s <= structureLines; ++s) {
        items[s] = flagLine(flags.test(static_cast<size_t>(s)), structureName(target, s));
      }
      last = structureLines;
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
  switch (state.activeFields[field].type) {
    case Ownership:
      applyFlagChoice(state, 1, section, entry, field);
      break;
    case Prerequisites:
      applyFlagChoice(state, 4, section, entry, field);
      break;
    case SidebarCommand:
    case MovementType:
    case BuildGrid:
      applySingleChoice(state, section, entry, field, false);
      break;
    case WeaponType:
    case ConstructionOption:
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
