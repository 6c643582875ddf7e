#include "key_script.h"

#include <array>
#include <string_view>

#include "console/key_codes.h"
#include "model/list_state.h"
#include "schema/reference.h"
#include "schema/section_catalog.h"
#include "screen/screen_layout.h"

namespace tabulith {

const char* keyKindName(KeyKind kind) {
  switch (kind) {
    case KeyKind::sectionList:
      return "section list";
    case KeyKind::recordList:
      return "record list";
    case KeyKind::fieldList:
      return "field list";
    case KeyKind::panelSwitch:
      return "panel switch";
    case KeyKind::openEditor:
      return "open editor";
    case KeyKind::numberEntry:
      return "number entry";
    case KeyKind::referenceEditor:
      return "reference editor";
    case KeyKind::flagList:
      return "flag list";
    case KeyKind::singleChoice:
      return "single choice";
    case KeyKind::quit:
      return "quit";
  }
  return "?";
}

std::string_view keyBytes(Key key) {
  switch (key) {
    case Key::up:
      return "\x1b[A";
    case Key::down:
      return "\x1b[B";
    case Key::right:
      return "\x1b[C";
    case Key::left:
      return "\x1b[D";
    case Key::home:
      return "\x1b[H";
    case Key::end:
      return "\x1b[F";
    case Key::pageUp:
      return "\x1b[5~";
    case Key::pageDown:
      return "\x1b[6~";
    case Key::enter:
      return "\r";
    case Key::space:
      return " ";
    case Key::escape:
      return "\x1b";
    case Key::backspace:
      return "\x7f";
  }
  return "";
}

namespace {

// The key code the program reads for a movement key (its scan code), 0 for
// any other key.
uint8_t movementCode(Key key) {
  switch (key) {
    case Key::up:
      return keyUp;
    case Key::down:
      return keyDown;
    case Key::pageUp:
      return keyPageUp;
    case Key::pageDown:
      return keyPageDown;
    case Key::home:
      return keyHome;
    case Key::end:
      return keyEnd;
    default:
      return 0;
  }
}

// A list position moved by the program's own list movement, so that the
// script knows where every cursor stands without asking the program.
void apply(ListState& list, Key key) { moveForKey(list, movementCode(key)); }

// The position the program gives a list of `items` items in `panel` when
// it starts or loads a section.
ListState freshList(Panel panel, int32_t items) { return {0, 0, layoutOf(panel).rows, items}; }

constexpr int taskCount = 12;

class SessionBuilder {
 public:
  explicit SessionBuilder(const DemoTarget& image) : image_(image) {
    lists_[indexOf(Panel::sections)] = freshList(Panel::sections, sectionCount);
    lists_[indexOf(Panel::records)] = freshList(Panel::records, sectionTable[unitsSection].recordCount);
    lists_[indexOf(Panel::fields)] = freshList(Panel::fields, sectionTable[unitsSection].fieldCount);
  }

  std::vector<ScriptedKey> build(size_t minimumKeys) {
    for (int round = 0; keys_.size() < minimumKeys; ++round) playRound(round);
    press(KeyKind::quit, Key::escape);
    return std::move(keys_);
  }

 private:
  void press(KeyKind kind, Key key) { keys_.push_back({std::string(keyBytes(key)), kind}); }
  void type(KeyKind kind, std::string_view characters) {
    for (char c : characters) keys_.push_back({std::string(1, c), kind});
  }
  void repeat(KeyKind kind, Key key, int times) {
    for (int i = 0; i < times; ++i) press(kind, key);
  }

  int32_t section() const { return lists_[indexOf(Panel::sections)].selected(); }
  int32_t entry() const { return lists_[indexOf(Panel::records)].selected(); }
  ListState& options() { return lists_[indexOf(Panel::fields)]; }

  // A key on one of the three lists, with what it does to the model.
  void listKey(Key key) {
    static constexpr std::array<KeyKind, listPanelCount> kinds = {KeyKind::sectionList, KeyKind::recordList,
                                                                  KeyKind::fieldList};
    press(kinds[indexOf(panel_)], key);
    apply(lists_[indexOf(panel_)], key);
    if (panel_ == Panel::sections) {  // the section is loaded again: both lists start over
      const SectionDef& def = sectionTable[section()];
      lists_[indexOf(Panel::records)] = freshList(Panel::records, def.recordCount);
      lists_[indexOf(Panel::fields)] = freshList(Panel::fields, def.fieldCount);
    }
  }
  void listKeys(std::initializer_list<Key> keys) {
    for (Key key : keys) listKey(key);
  }
  void switchPanel(Key key) {
    press(KeyKind::panelSwitch, key);
    panel_ = listPanels[(indexOf(panel_) + (key == Key::right ? 1 : listPanelCount - 1)) % listPanelCount];
  }

  // Puts the cursor of the current list on `item`, from the top or from
  // the bottom, by pages and then by single rows.
  void goToItem(int32_t item, bool fromBottom) {
    ListState& list = lists_[indexOf(panel_)];
    const int32_t page = list.windowRows - 1;  // the move of PgUp and PgDn
    if (fromBottom) {
      listKey(Key::end);
      while (list.selected() - page >= item) listKey(Key::pageUp);
      while (list.selected() > item) listKey(Key::up);
    } else {
      listKey(Key::home);
      while (list.selected() + page <= item) listKey(Key::pageDown);
      while (list.selected() < item) listKey(Key::down);
    }
  }

  std::vector<int32_t> fieldsOf(std::initializer_list<FieldType> types) const {
    std::vector<int32_t> found;
    const SectionDef& def = sectionTable[section()];
    for (int32_t field = 0; field < def.fieldCount; ++field) {
      for (FieldType type : types) {
        if (def.fields[field].type == type) found.push_back(field);
      }
    }
    return found;
  }

  // The offset the reference editor starts with for this field: 0 for the
  // null reference, -1 for one outside the file.
  int32_t startingOffset(int32_t field) const {
    int32_t at = fieldFileOffset({section(), entry(), field});
    Reference ref{{image_.byteAt(at + 3), image_.byteAt(at + 2), image_.byteAt(at + 1), image_.byteAt(at)}};
    if (ref == nullReference) return 0;
    int32_t offset = refToOffset(ref);
    if (offset < 0 || offset > static_cast<int32_t>(image_.bytes().size())) return -1;
    return offset;
  }

  // Opens the editor of `field` with Enter or Space.
  void openField(int32_t field, int round) {
    goToItem(field, field > (options().itemCount - 1) / 2);
    press(KeyKind::openEditor, round % 3 == 0 ? Key::space : Key::enter);
  }

  // Types `value` with one wrong digit that Backspace takes back.
  void typeWithCorrection(KeyKind kind, const std::string& value) {
    type(kind, value.substr(0, value.size() - 1));
    type(kind, "8");
    press(kind, Key::backspace);
    type(kind, value.substr(value.size() - 1));
  }

  void playRound(int round) {
    const int32_t wantedSection = (round / 4 + round) % 2;
    static constexpr std::array<Key, 8> wander = {Key::down, Key::up,   Key::pageDown, Key::pageUp,
                                                  Key::end,  Key::home, Key::up,       Key::down};
    for (int i = 0; i < 4; ++i) listKey(wander[(round + i) % wander.size()]);
    if (round % 3 == 0) {
      press(KeyKind::sectionList, Key::enter);  // does nothing here
      press(KeyKind::sectionList, Key::backspace);
    }
    if (section() != wantedSection) listKey(wantedSection == 1 ? Key::end : Key::home);

    switchPanel(Key::right);
    listKeys({Key::down, Key::down, Key::down, Key::pageDown, Key::pageDown, Key::up, Key::end, Key::pageUp, Key::home,
              Key::up});
    const int32_t wantedEntry = (round * 7 + 3) % lists_[indexOf(Panel::records)].itemCount;
    goToItem(wantedEntry, round % 2 == 1);
    if (round % 2 == 1) {
      switchPanel(Key::left);
      switchPanel(Key::right);
    }

    switchPanel(Key::right);
    listKeys({Key::end, Key::pageUp, Key::up, Key::up, Key::home, Key::pageDown, Key::down, Key::down, Key::down,
              Key::home, Key::up});
    for (int i = 0; i < 3; ++i) playTask((round * 3 + i) % taskCount, round);

    if (round % 2 == 0) {
      switchPanel(Key::right);
    } else {
      switchPanel(Key::left);
      switchPanel(Key::left);
    }
  }

  void playTask(int task, int round) {
    const KeyKind numbers = KeyKind::numberEntry;
    const KeyKind references = KeyKind::referenceEditor;
    std::vector<int32_t> singles = fieldsOf({FieldType::singleByte});
    std::vector<int32_t> doubles = fieldsOf({FieldType::doubleByte});
    auto pick = [round](const std::vector<int32_t>& fields) { return fields[(round / 2) % fields.size()]; };

    switch (task) {
      case 0: {  // a byte typed, corrected and stored
        openField(pick(singles), round);
        repeat(numbers, Key::backspace, 4);
        typeWithCorrection(numbers, std::to_string((round * 37 + 11) % 256));
        press(numbers, Key::enter);
        break;
      }
      case 1: {  // a word, negative on odd rounds
        openField(pick(doubles), round);
        repeat(numbers, Key::backspace, 6);
        if (round % 2 == 1) type(numbers, "-");
        typeWithCorrection(numbers, std::to_string((round * 1231 + 7) % 32768));
        press(numbers, Key::enter);
        break;
      }
      case 2: {  // too large for a byte; any key dismisses the message
        openField(pick(singles), round);
        repeat(numbers, Key::backspace, 4);
        type(numbers, "999");
        press(numbers, Key::enter);
        type(numbers, "x");
        break;
      }
      case 3: {  // too small for a word; dismissed with Down, whose scan code then moves the field list
        openField(pick(doubles), round);
        repeat(numbers, Key::backspace, 6);
        type(numbers, "-99999");
        press(numbers, Key::enter);
        press(numbers, Key::down);
        apply(options(), Key::down);
        break;
      }
      case 4: {  // typed, then cancelled with Esc
        openField(pick(doubles), round);
        repeat(numbers, Key::backspace, 2);
        type(numbers, "42");
        press(numbers, Key::escape);
        break;
      }
      case 5: {  // the offset retyped and confirmed: the same four bytes written again
        int32_t field = 3;
        if (startingOffset(field) < 0) field = 1;
        int32_t offset = startingOffset(field);
        if (offset < 0) return;
        openField(field, round);
        repeat(references, Key::backspace, 7);
        typeWithCorrection(references, std::to_string(offset));
        press(references, Key::enter);
        press(references, round % 2 == 0 ? Key::enter : Key::space);
        break;
      }
      case 6: {  // the null reference previewed, then cancelled
        openField(round % 2 == 0 ? 3 : 1, round);
        repeat(references, Key::backspace, 7);
        type(references, "0");
        press(references, Key::enter);
        if (round % 2 == 0) {
          press(references, Key::escape);
        } else {
          press(references, Key::up);  // its 0 cancels; its scan code moves the field list
          apply(options(), Key::up);
        }
        break;
      }
      case 7: {  // an offset beyond the file, refused
        openField(1, round);
        repeat(references, Key::backspace, 7);
        type(references, "999999");
        press(references, Key::enter);
        type(references, "x");
        break;
      }
      case 8: {  // owners toggled in pairs, closed with Enter
        openField(fieldsOf({FieldType::ownership}).front(), round);
        for (Key key : {Key::down, Key::down, Key::space, Key::space, Key::end, Key::space, Key::space, Key::pageUp,
                        Key::up, Key::home, Key::right, Key::space, Key::space, Key::enter}) {
          press(KeyKind::flagList, key);
        }
        break;
      }
      case 9: {  // prerequisites toggled in pairs, closed with Esc
        openField(fieldsOf({FieldType::prerequisites}).front(), round);
        for (Key key : {Key::pageDown, Key::space, Key::space, Key::down, Key::down, Key::end, Key::space, Key::space,
                        Key::pageUp, Key::up, Key::home, Key::left, Key::escape}) {
          press(KeyKind::flagList, key);
        }
        break;
      }
      case 10: {  // sidebar command, movement type or build grid: picked, or abandoned
        openField(pick(fieldsOf({FieldType::sidebarCommand, FieldType::movementType, FieldType::buildGrid})), round);
        for (Key key : {Key::down, Key::pageDown, Key::up, Key::end, Key::home, Key::pageUp}) {
          press(KeyKind::singleChoice, key);
        }
        repeat(KeyKind::singleChoice, Key::down, round % 3);
        press(KeyKind::singleChoice, round % 4 == 3 ? Key::escape : round % 2 == 0 ? Key::space : Key::enter);
        break;
      }
      case 11: {  // a unit picked from the unit list
        openField(pick(fieldsOf({FieldType::weaponType, FieldType::constructionOption})), round);
        for (Key key : {Key::end, Key::pageUp, Key::up, Key::down, Key::pageDown, Key::home}) {
          press(KeyKind::singleChoice, key);
        }
        repeat(KeyKind::singleChoice, Key::down, round % 4);
        press(KeyKind::singleChoice, Key::enter);
        break;
      }
      default:
        break;
    }
  }

  const DemoTarget& image_;
  std::vector<ScriptedKey> keys_;
  Panel panel_ = Panel::sections;
  std::array<ListState, listPanelCount> lists_{};
};

}  // namespace

std::vector<ScriptedKey> buildSession(const DemoTarget& image, size_t minimumKeys) {
  return SessionBuilder(image).build(minimumKeys);
}

}  // namespace tabulith
