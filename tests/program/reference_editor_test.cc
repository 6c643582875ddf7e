// Whole-program tests of the reference editor: the stored reference and its
// offset, the preview of a new one, the refusals, and which confirmation
// writes the four bytes.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "schema/section_catalog.h"
#include "support/memory_file.h"
#include "support/program_session.h"
#include "support/screen_rows.h"

namespace tabulith {
namespace {

// The "Name code ref." of the first Units record, "Sandrunner".
constexpr int32_t nameRef = 1;
// Valid offsets run from 0 to demoSize - 1. The preview test accepts the last of them, and the
// refusal test expects demoSize itself to be refused.
constexpr int32_t demoSize = DemoTarget::defaultSize;
// The base 32 EC 85 00 plus 1276671 (hex 137AFF) is 32 FF FF FF. One more would carry into the top
// byte and give 33 00 00 00, so this limit comes from the reference, not from the size of the
// file.
constexpr int32_t largestReferenceOffset = 1276671;
// Free bytes of the demo file (all zero), between its texts and the signature.
constexpr int32_t freeArea = 227000;

// A stored reference is the offset plus 32 EC 85 00; the null reference is
// four zero bytes. In the file the least significant byte comes first.
uint32_t storedValue(int32_t offset) { return 0x32EC8500u + static_cast<uint32_t>(offset); }

// Each cast keeps the low eight bits of the shifted value, so 0x32EC8505 becomes 05 85 EC 32.
// Expected file contents are built this way; text expected on the screen comes from hexOf, which
// has the opposite order.
std::vector<uint8_t> fileOrder(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 24)};
}

// The most significant byte comes first, as the panel prints it. The space after the last byte
// belongs to the result: joined to " (offset 5)" it gives the two spaces of "32 EC 85 05  (offset
// 5)".
std::string hexOf(uint32_t value) {
  // Four groups of two digits and a space take 12 characters, 13 with the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X ", value >> 24, (value >> 16) & 0xFF, (value >> 8) & 0xFF,
                value & 0xFF);
  return text;
}

// Looks the offset up in a fresh demo image, so expected values follow the demo's layout instead
// of being fixed numbers. It knows nothing of an image changed by setRef, and a null reference
// would give a meaningless negative number, since the base is subtracted without a check.
int32_t demoNameOffset(int32_t record) {
  const DemoTarget image;
  const auto& bytes = image.bytes();
  const size_t at = static_cast<size_t>(fieldFileOffset({unitsSection, record, nameRef}));
  // The bytes are widened before they are shifted; otherwise they would be promoted to int, and a
  // top byte of 80 or more shifted by 24 would not fit there.
  const uint32_t value =
      bytes[at] | (uint32_t{bytes[at + 1]} << 8) | (uint32_t{bytes[at + 2]} << 16) | (uint32_t{bytes[at + 3]} << 24);
  return static_cast<int32_t>(value - 0x32EC8500u);
}

// Clears the entry line (it starts with the old offset) and types `offset`.
KeyScript typedOffset(int32_t offset) { return {repeated(8, KeyScript{Backspace}), std::to_string(offset)}; }

// Leaves the reference editor open with the stored offset in the entry line. The tests put their
// own keys after it, so those keys start from a filled line, not an empty one.
const KeyScript openName = {selectField({unitsSection, 0, nameRef}), Enter};

// Stores any value as it is, without a range check, so that tests can start from references the
// editor itself would refuse to write. Call it before the session is built from the image, as the
// prepare functions do, so that the value counts as part of the original file.
void setRef(DemoTarget& image, uint32_t value) {
  const int32_t at = fieldFileOffset({unitsSection, 0, nameRef});
  const std::vector<uint8_t> bytes = fileOrder(value);
  for (int i = 0; i < 4; ++i) image.setByte(at + i, bytes[static_cast<size_t>(i)]);
}

TEST(ReferenceEditor, ShowsTheStoredReferenceAndTheWarningWhileTheOffsetIsTyped) {
  const int32_t sandrunner = demoNameOffset(0);
  ProgramSession session;
  ASSERT_EQ(session.run(openName), ProgramSession::keysRanOut);
  // The entry field is 18 cells wide, so 12 underscores fit only beside an offset of six digits. A
  // demo layout with a shorter or longer offset would need another count here.
  const std::string entry = "[ " + std::to_string(sandrunner) + "____________ ]";
  const std::vector<std::string> panel = {
      "╔══════════════════════════════════════════════════╗",
      panelRow("Section   : Sandrunner"),
      panelRow("Option    : Name code ref."),
      panelRow("Data type : Reference to 0-terminated string."),
      panelRow("            Give decimal offset in \"DUNE2.EXE\"."),
      panelRow("Old value : " + hexOf(storedValue(sandrunner)) + " (offset " + std::to_string(sandrunner) + ")"),
      panelRow(""),
      panelRow(entry),
      panelRow(""),
      panelRow("WARNING - Don't edit these unless you know"),
      panelRow("          exactly what you're doing!"),
      panelRow(""),
      panelRow(""),
      panelRow(""),
      "╚══════════════════════════════════════════════════╝",
  };
  // The panel fills rows 5 to 19, so row 5 is element 0 and the entry line in row 12 is element 7.
  // A line added to the list above has to keep this pairing.
  for (int row = 5; row <= 19; ++row) {
    EXPECT_EQ(session.readableCells(row, 15, 66), panel[static_cast<size_t>(row - 5)]) << "row " << row << "\n"
                                                                                       << session.readableScreen();
  }
  // The bracket stands in column 17 and the first digit in column 19, so the cursor waits just
  // after the last digit: column 25 for a six-digit offset.
  EXPECT_EQ(session.cursorColumn(), 19 + static_cast<int>(std::to_string(sandrunner).size()));
  EXPECT_EQ(session.cursorRow(), 12);
}

// What the editor shows before the new reference is confirmed.
struct PreviewCase {
  const char* name;
  // Changes the image before either of the case's two sessions is made from it.
  std::function<void(DemoTarget&)> prepare;
  std::string oldLine;  // row 10; "" when not looked at
  std::string entry;    // row 12, columns 17 to 38, as the offset is first shown
  KeyScript keys;       // after the editor opened
  // Rows 14 and 15 of the panel, where the warning stood while the offset was typed; given without
  // the frame, which panelRow supplies.
  std::string newValue;
  std::string newString;
};

// Runs the program twice for each case: once up to the open editor, to see the old value and the
// entry line before any key changes them, and once through the case's keys to the preview. No
// script goes on to confirm, so the file must stay as it was.
TEST(ReferenceEditor, PreviewShowsTheNewBytesTheOffsetTheyLeadToAndTheText) {
  const int32_t sandrunner = demoNameOffset(0);
  const int32_t duneSkiff = demoNameOffset(1);
  const auto none = [](DemoTarget&) {};
  const std::string sandrunnerEntry = "[ " + std::to_string(sandrunner) + "____________ ]";
  // An empty line and the offset 0 both preview the null reference. A stored 32 EC 85 00 is
  // therefore shown as offset 0 but previewed as 00 00 00 00, not as the base again. The last case
  // enlarges the file to 1300000 bytes, so that offset 1276671 lies inside it.
  const std::vector<PreviewCase> cases = {
      {"Enter at once",
       none,
       "",
       sandrunnerEntry,
       {Enter},
       "New value : " + hexOf(storedValue(sandrunner)) + " (offset " + std::to_string(sandrunner) + ")",
       "New string: \"Sandrunner\""},
      {"another record's name",
       none,
       "",
       sandrunnerEntry,
       {typedOffset(duneSkiff), Enter},
       "New value : " + hexOf(storedValue(duneSkiff)) + " (offset " + std::to_string(duneSkiff) + ")",
       "New string: \"Dune Skiff\""},
      {"inside a text",
       none,
       "",
       sandrunnerEntry,
       {typedOffset(sandrunner + 2), Enter},
       "New value : " + hexOf(storedValue(sandrunner + 2)) + " (offset " + std::to_string(sandrunner + 2) + ")",
       "New string: \"ndrunner\""},
      {"a long text is cut to 18",
       [](DemoTarget& image) { image.setText(freeArea, "A text much longer than 18"); },
       "",
       sandrunnerEntry,
       {typedOffset(freeArea), Enter},
       "New value : " + hexOf(storedValue(freeArea)) + " (offset " + std::to_string(freeArea) + ")",
       "New string: \"A text much longer\""},
      {"a zero byte",
       none,
       "",
       sandrunnerEntry,
       {typedOffset(freeArea + 100), Enter},
       "New value : " + hexOf(storedValue(freeArea + 100)) + " (offset " + std::to_string(freeArea + 100) + ")",
       "New string: \"\""},
      {"the last byte of the file",
       none,
       "",
       sandrunnerEntry,
       {typedOffset(demoSize - 1), Enter},
       "New value : " + hexOf(storedValue(demoSize - 1)) + " (offset " + std::to_string(demoSize - 1) + ")",
       "New string: \"\""},
      {"emptied line",
       none,
       "",
       sandrunnerEntry,
       {repeated(8, KeyScript{Backspace}), Enter},
       "New value : 00 00 00 00  (blank)",
       "New string: <no reference>"},
      {"null reference",
       [](DemoTarget& image) { setRef(image, 0); },
       "Old value : 00 00 00 00  (offset 0)",
       "[ 0_________________ ]",
       {Enter},
       "New value : 00 00 00 00  (blank)",
       "New string: <no reference>"},
      {"the reference base itself",
       [](DemoTarget& image) { setRef(image, 0x32EC8500u); },
       "Old value : 32 EC 85 00  (offset 0)",
       "[ 0_________________ ]",
       {Enter},
       "New value : 00 00 00 00  (blank)",
       "New string: <no reference>"},
      {"the largest offset a reference holds, on a larger file",
       [](DemoTarget& image) { image.resize(1300000); },
       "",
       sandrunnerEntry,
       {typedOffset(largestReferenceOffset), Enter},
       "New value : 32 FF FF FF  (offset 1276671)",
       "New string: \"\""},
  };
  for (const PreviewCase& c : cases) {
    SCOPED_TRACE(c.name);
    DemoTarget image;
    c.prepare(image);
    ProgramSession start(image);
    ASSERT_EQ(start.run(openName), ProgramSession::keysRanOut);
    if (!c.oldLine.empty()) {
      EXPECT_EQ(start.readableCells(10, 15, 66), panelRow(c.oldLine));
    }
    // The whole field with its brackets, 22 cells, so leftover characters behind the offset would
    // show up too.
    EXPECT_EQ(start.readableCells(12, 17, 38), c.entry);

    // A new session on the same image replays the opening keys; nothing carries over from the
    // first one.
    ProgramSession session(image);
    ASSERT_EQ(session.run({openName, c.keys}), ProgramSession::keysRanOut);
    EXPECT_EQ(session.readableCells(14, 15, 66), panelRow(c.newValue));
    EXPECT_EQ(session.readableCells(15, 15, 66), panelRow(c.newString));
    EXPECT_EQ(session.readableCells(17, 15, 66), panelRow("[ENTER]/[SPACE]: save     [ESC]: cancel"));
    // At the preview the cursor is no longer in the entry line but parked at the bottom left,
    // which shows that typing has ended and a single key is awaited.
    EXPECT_EQ(session.cursorColumn(), 1);
    EXPECT_EQ(session.cursorRow(), 25);
    EXPECT_EQ(byteDifferences(session.original(), session.fileBytes()), "") << "written before the confirmation";
  }
}

// The editor takes offsets from 0 up, so a minus sign is never taken, not
// even on an emptied line: "-5" is the offset 5, previewed and written as
// such, never the null reference of an empty line nor a refused -5.
TEST(ReferenceEditor, AMinusSignIsIgnoredSoMinus5IsTheOffset5) {
  const DemoTarget image;
  // The text at offset 5 as the preview reads it: up to a 0, at most 18 bytes.
  std::string atFive;
  // The expected text is taken from the demo's own bytes, so it holds whatever stands there; if
  // the byte at offset 5 is 0, it is empty.
  for (size_t i = 5; i < 5 + 18 && image.bytes()[i] != 0; ++i) atFive += static_cast<char>(image.bytes()[i]);
  // More Backspaces than the stored offset has digits; the surplus ones find the line already
  // empty and must do no harm.
  const KeyScript emptied = repeated(8, KeyScript{Backspace});
  // The minus sign comes before the digit, after it, twice in a row and on both sides, since
  // taking it at just one of these places would already change the result.
  const KeyScript typings[] = {{emptied, "-5"}, {emptied, "5-"}, {emptied, "-", "-", "5"}, {emptied, "-5-"}};
  for (const KeyScript& typed : typings) {
    SCOPED_TRACE(testing::PrintToString(typed.codes()));
    ProgramSession session(image);
    // One screen is kept after each part: 0 with the editor open, 1 with the offset typed, 2 with
    // the preview, 3 after the confirming Enter. Splitting the keys differently shifts the indexes
    // used below.
    const Snapshots run = runInParts(session, {openName, typed, {Enter}, {Enter}});
    ASSERT_EQ(run.status, ProgramSession::keysRanOut);
    ASSERT_EQ(run.screens.size(), 4u);
    // String positions count from 0 and screen columns from 1, so position 16 is column 17, the
    // opening bracket.
    EXPECT_EQ(run.screens[1].rowText(12).substr(16, 22), "[ 5_________________ ]");
    EXPECT_EQ(run.screens[1].cursorColumn(), 20);
    const std::string newValue = "New value : 32 EC 85 05  (offset 5)";
    const std::string newString = "New string: \"" + atFive + "\"";
    // Only as many characters as expected are compared, which leaves out the padding and the frame
    // behind them.
    EXPECT_EQ(run.screens[2].rowText(14).substr(16, newValue.size()), newValue);
    EXPECT_EQ(run.screens[2].rowText(15).substr(16, newString.size()), newString);
    // "Name code ref." of the first unit: record offset 2 in the table at 195760.
    EXPECT_EQ(byteDifferences(patched(session.original(), 195760 + 2, {0x05, 0x85, 0xEC, 0x32}), session.fileBytes()),
              "");
  }
}

// Offsets the editor refuses: the message stands at column 49 of row 12, a
// key is awaited, and nothing is written.
TEST(ReferenceEditor, OffsetsOutsideTheFileOrBeyondAReferenceAreRefused) {
  struct Case {
    const char* name;
    std::function<void(DemoTarget&)> prepare;
    std::string oldLine;  // "" when not looked at
    KeyScript keys;
    std::string message;
  };
  const auto none = [](DemoTarget&) {};
  // Offsets below 0 are too small, those from the file's size up too large. A stored reference
  // more than one past the end is not shown with its real offset but as -1, and so gets the "too
  // small" message. On the file of 1300000 bytes, 1276672 lies inside the file and is refused only
  // because the reference cannot hold it.
  const Case cases[] = {
      {"stored reference below the base",
       [](DemoTarget& image) { setRef(image, 0x32EC84FFu); },
       "Old value : 32 EC 84 FF  (offset -1)",
       {Enter},
       "Value too small!"},
      {"stored reference past the end",
       [](DemoTarget& image) { setRef(image, storedValue(demoSize + 1)); },
       "Old value : " + hexOf(storedValue(demoSize + 1)) + " (offset -1)",
       {Enter},
       "Value too small!"},
      {"stored reference at the end",
       [](DemoTarget& image) { setRef(image, storedValue(demoSize)); },
       "Old value : " + hexOf(storedValue(demoSize)) + " (offset " + std::to_string(demoSize) + ")",
       {Enter},
       "Value too large!"},
      {"typed offset at the end", none, "", {typedOffset(demoSize), Enter}, "Value too large!"},
      {"typed offset past a reference's reach",
       [](DemoTarget& image) { image.resize(1300000); },
       "",
       {typedOffset(largestReferenceOffset + 1), Enter},
       "Value too large!"},
      {"six digits at most on the demo file", none, "", {typedOffset(9999999), Enter}, "Value too large!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoTarget image;
    c.prepare(image);
    ProgramSession session(image);
    ASSERT_EQ(session.run({openName, c.keys}), ProgramSession::keysRanOut);
    if (!c.oldLine.empty()) {
      EXPECT_EQ(session.readableCells(10, 15, 66), panelRow(c.oldLine));
    }
    // Both messages are exactly 16 characters long and fill columns 49 to 64, so no padding is
    // needed in the expected text.
    EXPECT_EQ(session.cells(12, 49, 64), c.message);
    // The warning stays: no preview was made.
    EXPECT_EQ(session.readableCells(14, 15, 66), panelRow("WARNING - Don't edit these unless you know"));
    EXPECT_EQ(byteDifferences(session.original(), session.fileBytes()), "");
  }
}

// The key read at the confirmation: Enter and Space write the previewed
// reference, every other code leaves the field alone; then the field list
// has the keyboard again.
TEST(ReferenceEditor, EnterOrSpaceWritesThePreviewedBytesAndAnyOtherKeyCancels) {
  const int32_t sandrunner = demoNameOffset(0);
  const int32_t duneSkiff = demoNameOffset(1);
  struct Case {
    const char* name;
    std::function<void(DemoTarget&)> prepare;
    KeyScript keys;
    // Empty and four zeros differ: zeros mean that the null reference must be in the file
    // afterwards.
    std::vector<uint8_t> written;  // the field's four bytes; empty: unchanged
    // Down and Up cancel the preview and also move the selection, so they end one field further on
    // or back; after the other keys the field is still nameRef.
    int32_t fieldAfter;
  };
  const auto none = [](DemoTarget&) {};
  const std::vector<Case> cases = {
      {"Enter at once, Enter", none, {Enter, Enter}, fileOrder(storedValue(sandrunner)), nameRef},
      {"new offset, Enter", none, {typedOffset(duneSkiff), Enter, Enter}, fileOrder(storedValue(duneSkiff)), nameRef},
      {"new offset, Space", none, {typedOffset(duneSkiff), Enter, Space}, fileOrder(storedValue(duneSkiff)), nameRef},
      {"new offset, Esc", none, {typedOffset(duneSkiff), Enter, Esc}, {}, nameRef},
      {"new offset, a letter", none, {typedOffset(duneSkiff), Enter, "y"}, {}, nameRef},
      {"new offset, code 255", none, {typedOffset(duneSkiff), Enter, 255}, {}, nameRef},
      {"new offset, Down", none, {typedOffset(duneSkiff), Enter, Down}, {}, nameRef + 1},
      {"new offset, Up", none, {typedOffset(duneSkiff), Enter, Up}, {}, nameRef - 1},
      {"Esc while typing", none, {typedOffset(duneSkiff), Esc}, {}, nameRef},
      {"emptied line", none, {repeated(8, KeyScript{Backspace}), Enter, Enter}, {0, 0, 0, 0}, nameRef},
      {"null reference kept", [](DemoTarget& image) { setRef(image, 0); }, {Enter, Space}, {0, 0, 0, 0}, nameRef},
      {"the base becomes the null reference",
       [](DemoTarget& image) { setRef(image, 0x32EC8500u); },
       {Enter, Enter},
       {0, 0, 0, 0},
       nameRef},
      {"the largest offset, on a larger file",
       [](DemoTarget& image) { image.resize(1300000); },
       {typedOffset(largestReferenceOffset), Enter, Enter},
       {0xFF, 0xFF, 0xFF, 0x32},
       nameRef},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoTarget image;
    c.prepare(image);
    ProgramSession session(image);
    // The program goes on after every one of them (255 included).
    ASSERT_EQ(session.run({openName, c.keys}), ProgramSession::keysRanOut);
    // Starts from the whole original file and replaces only the field's bytes, so a write at any
    // other place fails the comparison as well. With an empty list the loop does nothing and the
    // file must be unchanged.
    std::vector<uint8_t> expected = session.original();
    const size_t at = static_cast<size_t>(fieldFileOffset({unitsSection, 0, nameRef}));
    for (size_t i = 0; i < c.written.size(); ++i) expected[at + i] = c.written[i];
    EXPECT_EQ(byteDifferences(expected, session.fileBytes()), "");
    EXPECT_EQ(session.state().currentPanel, Panel::fields);
    EXPECT_EQ(session.state().selectedField(), c.fieldAfter);
    EXPECT_EQ(session.cursorColumn(), 1);
    EXPECT_EQ(session.cursorRow(), 25);
  }
}

// Comparing file contents cannot tell a rewrite of equal bytes from no write at all, so this test
// looks at the calls recorded by a file in memory.
TEST(ReferenceEditor, ConfirmingTheOldOffsetWritesTheSameFourBytesAgain) {
  MemoryFile file(DemoTarget().bytes());
  MemoryFileOpener opener(file);
  ProgramSession session;
  // The first Enter opens the preview and the second writes; Esc then leaves the program from the
  // field list, hence exitDone instead of running out of keys.
  ASSERT_EQ(session.run({openName, Enter, Enter, Esc}, opener), exitDone);
  std::vector<MemoryFile::Call> writes;
  for (const MemoryFile::Call& call : file.calls()) {
    if (call.op == MemoryFile::Op::write) writes.push_back(call);
  }
  // One call must carry all four bytes; writing them singly would leave a mixed reference in the
  // file between the calls.
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].offset, fieldFileOffset({unitsSection, 0, nameRef}));
  EXPECT_EQ(writes[0].written, fileOrder(storedValue(demoNameOffset(0))));
  EXPECT_EQ(file.bytes(), DemoTarget().bytes());
}

// The field list shows the new text at once; the record list keeps the
// record's old name until the section is loaded again.
TEST(ReferenceEditor, RecordListKeepsTheOldNameUntilTheSectionIsReloaded) {
  // Gives record 0 the offset of record 1's name, so both records then refer to the same text,
  // "Dune Skiff".
  const KeyScript rename = {openName, typedOffset(demoNameOffset(1)), Enter, Enter};
  ProgramSession renamed;
  ASSERT_EQ(renamed.run(rename), ProgramSession::keysRanOut);
  EXPECT_EQ(renamed.readableCells(5, 59, 78), "Dune Skiff          ");
  EXPECT_EQ(renamed.readableCells(9, 5, 23), "Sandrunner         ");

  // Replays the renaming in a new session and goes on from there. After the two Left keys and Up
  // the record list has been built from the file again, so rows 9 and 10 show the same name.
  ProgramSession reloaded;
  ASSERT_EQ(reloaded.run({rename, Left, Left, Up}), ProgramSession::keysRanOut);
  EXPECT_EQ(reloaded.readableCells(9, 5, 23), "Dune Skiff         ");
  EXPECT_EQ(reloaded.readableCells(10, 5, 23), "Dune Skiff         ");
}

}  // namespace
}  // namespace tabulith
