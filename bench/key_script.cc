#include "key_script.h"

#include <array>
#include <string_view>

#include "schema/section_catalog.h"
#include "target/reference.h"

namespace tabulith {

const char* keyKindName(KeyKind kind) {
  switch (kind) {
    case KeyKind::sectionList: return "section list";
    case KeyKind::entryList: return "entry list";
    case KeyKind::optionList: return "option list";
    case KeyKind::panelSwitch: return "panel switch";
    case KeyKind::openEditor: return "open editor";
    case KeyKind::numberEntry: return "number entry";
    case KeyKind::referenceEditor: return "reference editor";
    case KeyKind::flagList: return "flag list";
    case KeyKind::singleChoice: return "single choice";
    case KeyKind::quit: return "quit";
  }
  return "?";
}

namespace {

enum class Key { up, down, left, right, pageUp, pageDown, home, end, enter, space, escape, backspace };

// What xterm sends for each key (cursor keys in normal mode).
std::string_view keyBytes(Key key) {
  switch (key) {
    case Key::up: return "\x1b[A";
    case Key::down: return "\x1b[B";
    case Key::right: return "\x1b[C";
    case Key::left: return "\x1b[D";
    case Key::home: return "\x1b[H";
    case Key::end: return "\x1b[F";
    case Key::pageUp: return "\x1b[5~";
    case Key::pageDown: return "\x1b[6~";
    case Key::enter: return "\r";
    case Key::space: return " ";
    case Key::escape: return "\x1b";
    case Key::backspace: return "\x7f";
  }
  return "";
}

// A list position moved by the program's rules, so that the script knows
// where every cursor stands without asking the program.
struct ListModel {
  int32_t cursorRow = 0;
  int32_t topIndex = 0;
  int32_t windowLast = 0;
  int32_t lastIndex = 0;

  int32_t selected() const { return topIndex + cursorRow; }

  void moveDown(int32_t n) {
    if (n <= 0) return;
    if (cursorRow + n < windowLast) {
      cursorRow += n;
      return;
    }
    n -= windowLast - cursorRow;
    cursorRow = windowLast;
    if (n == 0 || windowLast >= lastIndex) return;
    topIndex += n;
    if (topIndex > lastIndex - windowLast) topIndex = lastIndex - windowLast;
  }
  void moveUp(int32_t n) {
    if (n <= 0) return;
    if (cursorRow - n > 0) {
      cursorRow -= n;
      return;
    }
    n -= cursorRow;
    cursorRow = 0;
    if (n == 0) return;
    topIndex -= n;
    if (topIndex < 0) topIndex = 0;
  }
  void apply(Key key) {
    switch (key) {
      case Key::down: moveDown(1); break;
      case Key::up: moveUp(1); break;
      case Key::pageDown: moveDown(windowLast); break;
      case Key::pageUp: moveUp(windowLast); break;
      case Key::end: moveDown(lastIndex); break;
      case Key::home: moveUp(lastIndex); break;
      default: break;
    }
  }
};

constexpr int sectionPanel = 1, entryPanel = 2, optionPanel = 3;
constexpr int taskCount = 12;

class SessionBuilder {
 public:
  explicit SessionBuilder(const DemoTarget& image) : image_(image) {
    lists_[sectionPanel] = {0, 0, 1, lastSection};
    lists_[entryPanel] = {0, 0, 14, sectionTable[unitsSection].lastEntry};
    lists_[optionPanel] = {0, 0, 19, sectionTable[unitsSection].lastField};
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

  int32_t section() const { return lists_[sectionPanel].selected(); }
  int32_t entry() const { return lists_[entryPanel].selected(); }
  ListModel& options() { return lists_[optionPanel]; }

  // A key on one of the three lists, with what it does to the model.
  void listKey(Key key) {
    static constexpr std::array<KeyKind, 4> kinds = {KeyKind::optionList, KeyKind::sectionList,
                                                    KeyKind::entryList, KeyKind::optionList};
    press(kinds[panel_], key);
    lists_[panel_].apply(key);
    if (panel_ == sectionPanel) {  // the section is loaded again: both lists start over
      const SectionDef& def = sectionTable[section()];
      lists_[entryPanel] = {0, 0, 14, def.lastEntry};
      lists_[optionPanel] = {0, 0, 19, def.lastField};
    }
  }
  void listKeys(std::initializer_list<Key> keys) {
    for (Key key : keys) listKey(key);
  }
  void switchPanel(Key key) {
    press(KeyKind::panelSwitch, key);
    panel_ = key == Key::right ? panel_ % 3 + 1 : (panel_ + 1) % 3 + 1;
  }

  // Puts the cursor of the current list on `item`, from the top or from
  // the bottom, by pages and then by single rows.
  void goToItem(int32_t item, bool fromBottom) {
    ListModel& list = lists_[panel_];
    if (fromBottom) {
      listKey(Key::end);
      while (list.selected() - list.windowLast >= item) listKey(Key::pageUp);
      while (list.selected() > item) listKey(Key::up);
    } else {
      listKey(Key::home);
      while (list.selected() + list.windowLast <= item) listKey(Key::pageDown);
      while (list.selected() < item) listKey(Key::down);
    }
  }

  std::vector<int32_t> fieldsOf(std::initializer_list<FieldType> types) const {
    std::vector<int32_t> found;
    const SectionDef& def = sectionTable[section()];
    for (int32_t field = 0; field <= def.lastField; ++field) {
      for (FieldType type : types) {
        if (def.fields[field].type == type) found.push_back(field);
      }
    }
    return found;
  }

  // The offset the reference editor starts with for this field: 0 for the
  // null reference, -1 for one outside the file.
  int32_t startingOffset(int32_t field) const {
    int32_t at = fieldFileOffset(section(), entry(), field);
    Reference ref{{image_.byteAt(at + 3), image_.byteAt(at + 2), image_.byteAt(at + 1), image_.byteAt(at)}};
    if (ref == nullReference) return 0;
    int32_t offset = refToOffset(ref);
    if (offset < 0 || offset > static_cast<int32_t>(image_.bytes().size())) return -1;
    return offset;
  }

  // Opens the editor of `field` with Enter or Space.
  void openField(int32_t field, int round) {
    goToItem(field, field > options().lastIndex / 2);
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
    static constexpr std::array<Key, 8> wander = {Key::down, Key::up, Key::pageDown, Key::pageUp,
                                                 Key::end, Key::home, Key::up, Key::down};
    for (int i = 0; i < 4; ++i) listKey(wander[(round + i) % wander.size()]);
    if (round % 3 == 0) {
      press(KeyKind::sectionList, Key::enter);  // does nothing here
      press(KeyKind::sectionList, Key::backspace);
    }
    if (section() != wantedSection) listKey(wantedSection == 1 ? Key::end : Key::home);

    switchPanel(Key::right);
    listKeys({Key::down, Key::down, Key::down, Key::pageDown, Key::pageDown, Key::up, Key::end,
              Key::pageUp, Key::home, Key::up});
    const int32_t wantedEntry = (round * 7 + 3) % (lists_[entryPanel].lastIndex + 1);
    goToItem(wantedEntry, round % 2 == 1);
    if (round % 2 == 1) {
      switchPanel(Key::left);
      switchPanel(Key::right);
    }

    switchPanel(Key::right);
    listKeys({Key::end, Key::pageUp, Key::up, Key::up, Key::home, Key::pageDown, Key::down, Key::down,
              Key::down, Key::home, Key::up});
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
    std::vector<int32_t> singles = fieldsOf({SingleByte});
    std::vector<int32_t> doubles = fieldsOf({DoubleByte});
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
      case 3: {  // too small for a word; dismissed with Down, whose scan code then moves the option list
        openField(pick(doubles), round);
        repeat(numbers, Key::backspace, 6);
        type(numbers, "-99999");
        press(numbers, Key::enter);
        press(numbers, Key::down);
        options().apply(Key::down);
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
          press(references, Key::up);  // its 0 cancels; its scan code moves the option list
          options().apply(Key::up);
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
        openField(fieldsOf({Ownership}).front(), round);
        for (Key key : {Key::down, Key::down, Key::space, Key::space, Key::end, Key::space, Key::space,
                        Key::pageUp, Key::up, Key::home, Key::right, Key::space, Key::space, Key::enter}) {
          press(KeyKind::flagList, key);
        }
        break;
      }
      case 9: {  // prerequisites toggled in pairs, closed with Esc
        openField(fieldsOf({Prerequisites}).front(), round);
        for (Key key : {Key::pageDown, Key::space, Key::space, Key::down, Key::down, Key::end, Key::space,
                        Key::space, Key::pageUp, Key::up, Key::home, Key::left, Key::escape}) {
          press(KeyKind::flagList, key);
        }
        break;
      }
      case 10: {  // sidebar command, movement type or build grid: picked, or abandoned
        openField(pick(fieldsOf({SidebarCommand, MovementType, BuildGrid})), round);
        for (Key key : {Key::down, Key::pageDown, Key::up, Key::end, Key::home, Key::pageUp}) {
          press(KeyKind::singleChoice, key);
        }
        repeat(KeyKind::singleChoice, Key::down, round % 3);
        press(KeyKind::singleChoice, round % 4 == 3 ? Key::escape : round % 2 == 0 ? Key::space : Key::enter);
        break;
      }
      case 11: {  // a unit picked from the unit list
        openField(pick(fieldsOf({WeaponType, ConstructionOption})), round);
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
  int panel_ = sectionPanel;
  std::array<ListModel, 4> lists_{};
};

}  // namespace

std::vector<ScriptedKey> buildSession(const DemoTarget& image, size_t minimumKeys) {
  return SessionBuilder(image).build(minimumKeys);
}

}  // namespace tabulith
