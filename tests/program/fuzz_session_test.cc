// Long random key sessions on generated target files. The program runs on a
// ScriptedConsole whose keys are drawn one at a time while it waits, so the
// generator can keep Esc away from the list panels (where it would end the
// run) until the planned end. Whenever the program waits for a key, the
// list positions, the parked cursor, the frames, the file calls since the
// last wait, the file size and the entry line of the number entry are
// checked, and the screen is what drawing the program's state afresh shows.
//
// TABULITH_FUZZ_SEED and TABULITH_FUZZ_KEYS override the seed and the total
// number of keys (scripts/fuzz-long runs a million keys or more).

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "console/key_codes.h"
#include "demo_target.h"
#include "model/editor_state.h"
#include "schema/reference.h"
#include "schema/section_catalog.h"
#include "screen/list_panels.h"
#include "screen/screen_layout.h"
#include "screen/whole_screen.h"
#include "support/memory_file.h"
#include "support/scripted_console.h"
#include "support/table_bytes.h"

namespace tabulith {
namespace {

constexpr uint64_t defaultSeed = 20261222;
constexpr uint64_t defaultKeys = 50000;
// Each session gets its own file; a failing session is rerun alone with
// TABULITH_FUZZ_SEED set to its seed and TABULITH_FUZZ_KEYS to its keys.
constexpr uint64_t keysPerSession = 2500;
// From any state two Esc end the program (one leaves an editor or a list,
// the next ends the run); the third is a margin before the run counts as stuck.
constexpr int maxClosingEscapes = 3;

// Keys kept for the report of a failed session.
constexpr size_t keysReported = 48;

constexpr uint8_t doubleTopLeft = 201;
constexpr uint8_t singleTopLeft = 218;

uint64_t envNumber(const char* name, uint64_t fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  return std::strtoull(value, nullptr, 0);
}

// A check that failed while the program waited for a key; thrown out of the
// console's readKey, through the program, to the test.
struct FuzzFailure {
  std::string what;
};

int32_t pickSize(std::mt19937_64& rng) {
  switch (rng() % 5) {
    case 0:
      return minimalTargetSize;  // the signature's 0 is the last byte
    case 1:
      return maxReferenceOffset + 20000;  // offsets past what a reference can hold
    default:
      return DemoTarget::defaultSize;
  }
}

// A text offset outside both tables and below the signature.
int32_t pickTextOffset(std::mt19937_64& rng) {
  if (rng() % 2 == 0) return static_cast<int32_t>(1024 + rng() % (structuresTableStart - 1024 - 64));
  return static_cast<int32_t>(unitsTableEnd + 16 + rng() % (signatureOffset - unitsTableEnd - 80));
}

Reference randomBytesReference(std::mt19937_64& rng) {
  Reference ref;
  for (uint8_t& b : ref.b) b = static_cast<uint8_t>(rng());
  return ref;
}

Reference pickReference(std::mt19937_64& rng, int32_t size, const std::vector<int32_t>& texts) {
  switch (rng() % 12) {
    case 0:
      return nullReference;
    case 1:
      return referenceBase;  // offset 0, not the null reference
    case 2:
      return Reference{{0x32, 0xEC, 0x84, 0xFF}};  // just below referenceBase
    case 3:
      return Reference{{0xFF, 0xFF, 0xFF, 0xFF}};
    case 4:
      return offsetToRef(std::min(size, maxReferenceOffset));  // the end of the file, where a reference reaches it
    case 5:                                                    // past the end, where a reference can still say so
      return size < maxReferenceOffset ? offsetToRef(size + 1 + static_cast<int32_t>(rng() % 1000))
                                       : randomBytesReference(rng);
    case 6:
      return randomBytesReference(rng);
    case 7:
      return offsetToRef(1 + static_cast<int32_t>(rng() % static_cast<uint64_t>(size - 1)));
    default:
      return offsetToRef(texts[static_cast<size_t>(rng() % texts.size())]);
  }
}

// The first byte of a field that picks from a list: mostly a value with a
// line, sometimes any byte (255 none, 254, numbers past the unit table).
uint8_t pickChoiceByte(std::mt19937_64& rng, FieldType type) {
  int32_t names = 0;
  switch (type) {
    case FieldType::sidebarCommand:
      names = 14;
      break;
    case FieldType::movementType:
      names = 6;
      break;
    case FieldType::buildGrid:
      names = 7;
      break;
    default:  // WeaponType, ConstructionOption
      if (rng() % 4 == 0) return static_cast<uint8_t>(rng() % 2 == 0 ? 255 : 254);
      names = sectionTable[unitsSection].recordCount;
      break;
  }
  if (rng() % 3 == 0) return static_cast<uint8_t>(rng());
  return static_cast<uint8_t>(rng() % static_cast<uint64_t>(names));
}

// A DemoTarget with random bytes in every field, references of every kind,
// and texts of random bytes (control codes and 128 to 255 included) for the
// references to find.
std::vector<uint8_t> randomImage(std::mt19937_64& rng) {
  DemoTarget target;
  const int32_t size = pickSize(rng);
  target.resize(static_cast<size_t>(size));
  std::vector<int32_t> texts;
  for (int i = 0; i < 64; ++i) {
    const int32_t offset = pickTextOffset(rng);
    std::string text(static_cast<size_t>(rng() % 28), '\0');
    for (char& c : text) c = static_cast<char>(1 + rng() % 255);
    target.setText(offset, text);
    texts.push_back(offset);
  }
  for (int32_t section = 0; section < sectionCount; ++section) {
    const SectionDef& def = sectionTable[section];
    for (int32_t record = 0; record < def.recordCount; ++record) {
      for (int32_t field = 0; field < def.fieldCount; ++field) {
        const FieldType type = def.fields[field].type;
        const int32_t offset = fieldFileOffset({section, record, field});
        for (int32_t i = 0; i < fieldSize(type); ++i) target.setByte(offset + i, static_cast<uint8_t>(rng()));
        if (type == FieldType::stringReference) {
          target.setFieldRef(section, record, field, pickReference(rng, size, texts));
        } else if (type >= FieldType::sidebarCommand && type <= FieldType::constructionOption) {
          target.setByte(offset, pickChoiceByte(rng, type));
        }
      }
    }
  }
  return target.bytes();
}

std::string cellsOf(const VirtualScreen& screen, int row, int first, int last) {
  return screen.rowText(row).substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

bool isListType(FieldType type) { return type >= FieldType::ownership && type <= FieldType::prerequisites; }

// Whether a write has the shape the field's editor gives it: a bit set of
// four bytes is written a byte at a time, a single choice only in its first
// byte, every other field whole, in one write from its first byte.
bool isWriteOfField(FieldType type, int32_t fieldStart, int64_t offset, size_t count) {
  const bool firstByteOnly = type >= FieldType::sidebarCommand && type <= FieldType::constructionOption;
  return offset == fieldStart && count == static_cast<size_t>(firstByteOnly ? 1 : fieldSize(type));
}

// Draws the next key or keys: weighted toward what the program acts on,
// with every code 0 to 255 possible; Esc only when `escapeAllowed`. On the
// field list it sometimes goes straight to a field and opens its editor,
// so every field type is reached, not only those near the list's ends.
std::vector<uint8_t> randomKeys(std::mt19937_64& rng, const EditorState& state, bool escapeAllowed) {
  // Up and down more often than the rest, left and right less, so the focus
  // stays on a list for a while.
  static constexpr uint8_t scanCodes[] = {keyUp,     keyUp,       keyUp,       keyDown, keyDown, keyDown, keyDown,
                                          keyPageUp, keyPageDown, keyPageDown, keyHome, keyEnd,  keyLeft, keyRight};
  const auto scanCode = [&rng] { return scanCodes[rng() % std::size(scanCodes)]; };
  if (state.currentPanel == Panel::fields && rng() % 100 < 12) {
    std::vector<uint8_t> keys = {0, keyHome};
    for (uint64_t n = rng() % static_cast<uint64_t>(state.list(Panel::fields).itemCount); n > 0; --n) {
      keys.insert(keys.end(), {0, keyDown});
    }
    keys.push_back(rng() % 2 == 0 ? keyEnter : keySpace);
    return keys;
  }
  for (;;) {
    const uint64_t roll = rng() % 100;
    if (roll < 30) return {0, scanCode()};  // a key without a character
    if (roll < 34) return {scanCode()};     // the same code typed as a capital letter
    if (roll < 46) return {keyEnter};
    if (roll < 56) return {keySpace};
    if (roll < 70) return {static_cast<uint8_t>('0' + rng() % 10)};
    if (roll < 73) return {'-'};
    if (roll < 80) return {keyBackspace};
    if (roll < 93) {
      const uint8_t code = static_cast<uint8_t>(rng());
      if (code != keyEscape || escapeAllowed) return {code};
    } else if (roll < 95) {
      return {255};  // a code no key has: it must end nothing
    } else if (escapeAllowed) {
      return {keyEscape};
    }
  }
}

std::string listText(const ListState& list) {
  std::ostringstream out;
  out << "cursorRow " << list.cursorRow << ", topIndex " << list.topIndex << ", windowRows " << list.windowRows
      << ", itemCount " << list.itemCount;
  return out.str();
}

bool listIsValid(const ListState& list) {
  return list.cursorRow >= 0 && list.cursorRow < list.windowRows && list.topIndex >= 0 &&
         list.topIndex <= list.itemCount - list.windowRows && list.topIndex + list.cursorRow < list.itemCount;
}

// What the keys of all sessions reached.
struct FuzzCoverage {
  std::bitset<11> editorsOpened;  // by FieldType, seen waiting in the edit panel
  std::bitset<5> writeSizes;
  std::bitset<2> sectionsVisited;
};

// One run of the program on one random file.
class FuzzSession {
 public:
  FuzzSession(uint64_t seed, uint64_t keys, FuzzCoverage& coverage)
      : rng_(seed), keyBudget_(keys), coverage_(coverage), file_(randomImage(rng_)) {
    original_ = file_.bytes();
    console_.onKeyWait([this](const VirtualScreen& screen) { onKeyWait(screen); });
  }

  void run() {
    MemoryFileOpener opener(file_);
    std::ostringstream errors;
    int status = -1;
    try {
      status = runSession(console_, target_, state_, opener, errors);
    } catch (const KeysExhausted&) {
      fail("the program did not end after " + std::to_string(maxClosingEscapes) + " closing Esc keys");
    }
    if (status != exitDone) fail("exit status " + std::to_string(status) + ", errors: " + errors.str());
    if (!closing_) fail("the program ended before the planned end");
    if (console_.keysLeft() != 0) fail("keys were left unread");
    if (console_.finishCount() != 1) fail("console finished " + std::to_string(console_.finishCount()) + " times");
    if (!file_.closed()) fail("the target file was not closed");
    checkFileCalls();
    if (file_.bytes().size() != original_.size()) fail("file size changed");
    if (int32_t offset = firstChangeOutsideTables(original_, file_.bytes()); offset >= 0) {
      fail("byte " + std::to_string(offset) + " outside the tables changed");
    }
  }

  const std::deque<uint8_t>& recentKeys() const { return recent_; }
  int keysRead() const { return console_.keysRead(); }

 private:
  [[noreturn]] void fail(const std::string& what) { throw FuzzFailure{what}; }

  void onKeyWait(const VirtualScreen& screen) {
    checkFileCalls();
    if (file_.bytes().size() != original_.size()) fail("file size changed");
    checkLists();
    const bool entry = state_.currentPanel == Panel::edit && !isListType(selectedType());
    coverage_.sectionsVisited.set(static_cast<size_t>(state_.selectedSection()));
    if (state_.currentPanel == Panel::edit) coverage_.editorsOpened.set(static_cast<size_t>(selectedType()));
    if (entry) {
      checkEntryWait(screen);
    } else {
      checkMainLoopWait(screen);
    }
    expectWholeRedraw(screen);
    queueNextKey();
  }

  FieldType selectedType() const { return state_.activeFields()[state_.selectedField()].type; }

  // Every call since the last wait succeeded, and every write was one
  // positioned write followed by a sync, shaped as the editor of the field
  // that the cursors select writes it.
  void checkFileCalls() {
    const auto& calls = file_.calls();
    for (size_t i = 0; i < calls.size(); ++i) {
      const MemoryFile::Call& call = calls[i];
      if (call.result != 0) fail(std::string(opName(call.op)) + " call failed");
      if (call.op != MemoryFile::Op::write) continue;
      if (i + 1 >= calls.size() || calls[i + 1].op != MemoryFile::Op::sync) fail("a write was not followed by a sync");
      if (call.count < coverage_.writeSizes.size()) coverage_.writeSizes.set(call.count);
      const int32_t start =
          fieldFileOffset({state_.selectedSection(), state_.selectedRecord(), state_.selectedField()});
      if (!isWriteOfField(selectedType(), start, call.offset, call.count)) {
        fail("write of " + std::to_string(call.count) + " bytes at " + std::to_string(call.offset) +
             " to the selected field of type " + std::string(fieldTypeInfo(selectedType()).name) + " at " +
             std::to_string(start));
      }
    }
    file_.clearCalls();
  }

  void checkLists() {
    const int32_t section = state_.selectedSection();
    for (Panel panel : listPanels) {
      const ListState& list = state_.list(panel);
      if (!listIsValid(list)) fail("list of panel " + std::to_string(indexOf(panel)) + ": " + listText(list));
    }
    if (section < 0 || section >= sectionCount) fail("section " + std::to_string(section));
    if (state_.list(Panel::records).itemCount != sectionTable[section].recordCount ||
        state_.list(Panel::fields).itemCount != sectionTable[section].fieldCount) {
      fail("record or field list does not match section " + std::to_string(section));
    }
  }

  void checkMainLoopWait(const VirtualScreen& screen) {
    if (screen.cursorColumn() != parkColumn || screen.cursorRow() != parkRow) {
      fail("main loop waits with the cursor at column " + std::to_string(screen.cursorColumn()) + ", row " +
           std::to_string(screen.cursorRow()));
    }
    if (state_.currentPanel == Panel::edit) {
      const ListState& list = state_.list(Panel::edit);
      if (!listIsValid(list)) fail("choice list: " + listText(list));
      expectFrame(screen, Panel::edit, doubleTopLeft);
      expectFrame(screen, Panel::fields, singleTopLeft);
      expectMarkers(screen, Panel::edit);
      return;
    }
    for (Panel panel : listPanels) {
      expectFrame(screen, panel, panel == state_.currentPanel ? doubleTopLeft : singleTopLeft);
      expectMarkers(screen, panel);
    }
  }

  // Between keys on the lists, the work area is what drawing the lists
  // afresh shows, the field values read anew; with the edit panel open it is
  // what drawing the whole state shows. So no key left out of the screen a
  // change it made to the state, nor drew what the state does not hold.
  void expectWholeRedraw(const VirtualScreen& screen) {
    ScriptedConsole scratchConsole;
    EditorState scratch = state_;
    if (state_.currentPanel == Panel::edit) {
      drawScreen(scratchConsole, scratch);
    } else {
      readFieldValues(scratch, target_);
      drawLists(scratchConsole, scratch);
      file_.clearCalls();  // its reads are not the program's
    }
    for (int row = workAreaFirstRow; row <= VirtualScreen::rows; ++row) {
      if (screen.rowText(row) != scratchConsole.screen().rowText(row)) {
        fail("row " + std::to_string(row) + " differs from a whole redraw:\n  shown  [" + screen.rowText(row) +
             "]\n  redraw [" + scratchConsole.screen().rowText(row) + "]");
      }
    }
    if (screen.cursorColumn() != scratchConsole.screen().cursorColumn() ||
        screen.cursorRow() != scratchConsole.screen().cursorRow()) {
      fail("the cursor is not where a whole redraw leaves it");
    }
  }

  // The number entry waits at the end of its entry line (the number typed,
  // then underscores), a refused number with the cursor after its message,
  // the reference editor's confirmation with the cursor parked.
  void checkEntryWait(const VirtualScreen& screen) {
    expectFrame(screen, Panel::edit, doubleTopLeft);
    const PanelLayout& rect = layoutOf(Panel::edit);
    const int column = screen.cursorColumn(), row = screen.cursorRow();
    const std::string where = " with the cursor at column " + std::to_string(column) + ", row " + std::to_string(row);
    if (row == parkRow && column == parkColumn) {
      if (selectedType() != FieldType::stringReference) fail("number entry waits parked");
      return;
    }
    const std::string message = cellsOf(screen, rect.firstRow, rect.markerLeft + 32, rect.markerLeft + 47);
    if (message != std::string(16, ' ')) {
      if (message != tooLargeMessage.str() && message != tooSmallMessage.str()) fail("message \"" + message + "\"");
      if (row != rect.firstRow || column != rect.markerLeft + 48) fail("refusal waits" + where);
      return;
    }
    const std::string line = cellsOf(screen, rect.firstRow, rect.markerLeft + 2, rect.markerLeft + 19);
    const size_t typed = line.find_first_not_of("-0123456789");
    if (typed == std::string::npos || line.find_first_not_of('_', typed) != std::string::npos) {
      fail("entry line \"" + line + "\"");
    }
    if (row != rect.firstRow || column != rect.markerLeft + 2 + static_cast<int>(typed))
      fail("number entry waits" + where);
  }

  // "[" and "]" on the cursor row of a list, in its marker columns.
  void expectMarkers(const VirtualScreen& screen, Panel panel) {
    const PanelLayout& rect = layoutOf(panel);
    const int row = rect.firstRow + state_.list(panel).cursorRow;
    if (screen.cell(rect.markerLeft, row) != '[' || screen.cell(rect.markerRight, row) != ']') {
      fail("no cursor markers of panel " + std::to_string(indexOf(panel)) + " on row " + std::to_string(row));
    }
  }

  void expectFrame(const VirtualScreen& screen, Panel panel, uint8_t corner) {
    static constexpr int frameLeft[] = {1, 1, 30, 15};  // by Panel
    static constexpr int frameTop[] = {3, 8, 3, 5};
    const size_t i = indexOf(panel);
    if (screen.cell(frameLeft[i], frameTop[i]) != corner) {
      fail("frame of panel " + std::to_string(i) + " has corner " +
           std::to_string(screen.cell(frameLeft[i], frameTop[i])) + " with panel " +
           std::to_string(indexOf(state_.currentPanel)) + " focused");
    }
  }

  void queueNextKey() {
    if (console_.keysLeft() > 0) return;
    if (given_ < keyBudget_) {
      for (uint8_t key : randomKeys(rng_, state_, escapeCannotEnd())) queue(key);
    } else if (closingEscapes_ < maxClosingEscapes) {
      closing_ = true;
      ++closingEscapes_;
      queue(keyEscape);
    }
  }

  // Esc only closes the edit panel: it is open, and the code is no scan code
  // after a 0 that ends a refused number's message or a reference's preview
  // first (the program reads a key's two codes before it acts, so while it
  // waits for the second the state is still the one before the key).
  bool escapeCannotEnd() const {
    const bool waitsForAnyKey = state_.entryOpen() && state_.entry.stage != NumberEntry::Stage::typing;
    return state_.currentPanel == Panel::edit && !(scanCodeDue_ && waitsForAnyKey);
  }

  void queue(uint8_t key) {
    scanCodeDue_ = !scanCodeDue_ && key == 0;
    console_.addKey(key);
    ++given_;
    recent_.push_back(key);
    if (recent_.size() > keysReported) recent_.pop_front();
  }

  std::mt19937_64 rng_;
  uint64_t keyBudget_;
  FuzzCoverage& coverage_;
  uint64_t given_ = 0;
  bool closing_ = false;
  int closingEscapes_ = 0;
  bool scanCodeDue_ = false;  // the last code queued is a 0 that a scan code follows
  MemoryFile file_;
  std::vector<uint8_t> original_;
  ScriptedConsole console_;
  TargetFile target_;
  EditorState state_;
  std::deque<uint8_t> recent_;  // the last keys queued, for the failure report
};

std::string keyList(const std::deque<uint8_t>& keys) {
  std::string text;
  for (uint8_t key : keys) text += std::to_string(key) + " ";
  return text;
}

TEST(FuzzSession, RandomKeysKeepListsCursorFramesAndFileConsistent) {
  const uint64_t seed = envNumber("TABULITH_FUZZ_SEED", defaultSeed);
  const uint64_t total = envNumber("TABULITH_FUZZ_KEYS", defaultKeys);
  FuzzCoverage coverage;
  for (uint64_t done = 0, session = 0; done < total; ++session) {
    const uint64_t keys = std::min(keysPerSession, total - done);
    const uint64_t sessionSeed = seed + session;
    FuzzSession run(sessionSeed, keys, coverage);
    try {
      run.run();
    } catch (const FuzzFailure& failure) {
      FAIL() << "fuzz session with seed " << sessionSeed << " (rerun alone with TABULITH_FUZZ_SEED=" << sessionSeed
             << " TABULITH_FUZZ_KEYS=" << keys << ") failed after " << run.keysRead() << " keys: " << failure.what
             << "\nlast keys queued: " << keyList(run.recentKeys());
    }
    done += keys;
  }
  // The checks above only mean something if the keys reached every editor
  // and every way of writing a field.
  if (total >= defaultKeys) {
    for (int32_t type = static_cast<int32_t>(FieldType::singleByte);
         type <= static_cast<int32_t>(FieldType::prerequisites); ++type) {
      EXPECT_TRUE(coverage.editorsOpened.test(static_cast<size_t>(type))) << "no editor opened on field type " << type;
    }
    for (size_t size : {1, 2, 4}) EXPECT_TRUE(coverage.writeSizes.test(size)) << "no write of " << size << " bytes";
    EXPECT_TRUE(coverage.sectionsVisited.all()) << "a section was never loaded";
  }
}

}  // namespace
}  // namespace tabulith
