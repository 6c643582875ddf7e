// Whole-program tests of the edit panel on SingleByte and DoubleByte fields:
// what the panel shows, how the entry line takes keys, which numbers are
// written (and as which bytes) and which are refused.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "schema/section_catalog.h"
#include "support/memory_file.h"
#include "support/program_session.h"
#include "support/screen_rows.h"

namespace tabulith {
namespace {

// Fields of the first Units record ("Sandrunner") used here.
constexpr int32_t shortNameId = 0;  // DoubleByte, 40 in the demo file
constexpr int32_t unknown014 = 13;  // SingleByte, 12 in the demo file

// One row inside the edit panel's frame, columns 15 to 66.
TEST(NumberEntry, PanelShowsTheRecordFieldTypeAndOldValueAndWaitsOnTheEntryLine) {
  ProgramSession session;
  ASSERT_EQ(session.run({selectField({unitsSection, 0, shortNameId}), Enter}), ProgramSession::keysRanOut);
  const std::vector<std::string> panel = {
      "╔══════════════════════════════════════════════════╗",
      panelRow("Section   : Sandrunner"),
      panelRow("Option    : Short name ID"),
      panelRow("Data type : Double byte (-32768,32767)"),
      panelRow("Old value : 40"),
      panelRow(""),
      panelRow(""),
      panelRow("[ 40________________ ]"),
      panelRow(""),
      panelRow(""),
      panelRow(""),
      panelRow(""),
      panelRow(""),
      panelRow(""),
      "╚══════════════════════════════════════════════════╝",
  };
  for (int row = 5; row <= 19; ++row) {
    EXPECT_EQ(session.readableCells(row, 15, 66), panel[static_cast<size_t>(row - 5)]) << "row " << row << "\n"
                                                                                       << session.readableScreen();
  }
  // The field list lost the keyboard: its frame is single again.
  EXPECT_EQ(session.readableCells(3, 30, 30), "┌");
  EXPECT_EQ(session.readableCells(24, 79, 79), "┘");
  EXPECT_EQ(session.cursorColumn(), 21);
  EXPECT_EQ(session.cursorRow(), 12);
}

TEST(NumberEntry, SingleByteHelpAndOldValueShowTheByteUnsigned) {
  DemoTarget image;
  image.setFieldByte(unitsSection, 0, unknown014, 200);
  ProgramSession session(image);
  session.run({selectField({unitsSection, 0, unknown014}), Enter});
  EXPECT_EQ(session.readableCells(7, 15, 66), panelRow("Option    : Unknown 014"));
  EXPECT_EQ(session.readableCells(8, 15, 66), panelRow("Data type : Single byte (0,255)"));
  EXPECT_EQ(session.readableCells(9, 15, 66), panelRow("Old value : 200"));
  EXPECT_EQ(session.readableCells(12, 15, 66), panelRow("[ 200_______________ ]"));
}

// The entry line after some keys on the Short name ID (40): what it shows
// and where the cursor stands.
TEST(NumberEntry, EntryLineEchoesDigitsMinusAndBackspaceAndIgnoresOtherKeys) {
  struct Case {
    const char* name;
    KeyScript keys;
    std::string line;  // columns 17 to 38 of row 12
    int cursorColumn;
  };
  const Case cases[] = {
      {"old value", {}, "[ 40________________ ]", 21},
      {"Backspace frees a cell", {Backspace}, "[ 4_________________ ]", 20},
      {"Backspace on an empty line echoes nothing",
       {Backspace, Backspace, Backspace, Backspace},
       "[ __________________ ]",
       19},
      {"minus on an empty line", {Backspace, Backspace, "-9"}, "[ -9________________ ]", 21},
      {"minus after text is ignored", {"-"}, "[ 40________________ ]", 21},
      {"second minus is ignored", {Backspace, Backspace, "--7"}, "[ -7________________ ]", 21},
      {"five digits at most", {"1234"}, "[ 40123_____________ ]", 24},
      {"minus and five digits at most", {Backspace, Backspace, "-1234567"}, "[ -12345____________ ]", 25},
      {"cursor, function and other keys",
       {Down, Up, Left, Right, PgDn, PgUp, Home, End, F1, Space, 255, "x"},
       "[ 40________________ ]",
       21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramSession session;
    ASSERT_EQ(session.run({selectField({unitsSection, 0, shortNameId}), Enter, c.keys}), ProgramSession::keysRanOut);
    EXPECT_EQ(session.readableCells(12, 17, 38), c.line);
    EXPECT_EQ(session.cursorColumn(), c.cursorColumn);
    EXPECT_EQ(session.cursorRow(), 12);
  }
}

struct EntryCase {
  const char* name;
  int32_t field;
  std::optional<uint8_t> storedByte;  // put into the field's first byte first
  KeyScript keys;                     // after the Enter that opens the field
  std::vector<uint8_t> written;       // the field's bytes afterwards; empty when refused
  std::string shown;                  // the field list's value, or the refusal message
};

const std::vector<EntryCase>& entryCases() {
  static const std::vector<EntryCase> cases = {
      {"double: Enter keeps the old value", shortNameId, {}, {Enter}, {0x28, 0x00}, "40"},
      {"double: minimum", shortNameId, {}, {Backspace, Backspace, "-32768", Enter}, {0x00, 0x80}, "-32768"},
      {"double: maximum", shortNameId, {}, {Backspace, Backspace, "32767", Enter}, {0xFF, 0x7F}, "32767"},
      {"double: below the minimum", shortNameId, {}, {Backspace, Backspace, "-32769", Enter}, {}, "Value too small!"},
      {"double: -99999", shortNameId, {}, {Backspace, Backspace, "-99999", Enter}, {}, "Value too small!"},
      {"double: 99999", shortNameId, {}, {Backspace, Backspace, "99999", Enter}, {}, "Value too large!"},
      {"double: digits past five are not taken",
       shortNameId,
       {},
       {Backspace, Backspace, "1234567", Enter},
       {0x39, 0x30},
       "12345"},
      {"double: appended digits", shortNameId, {}, {"7", Enter}, {0x97, 0x01}, "407"},
      {"double: emptied line is 0", shortNameId, {}, {Backspace, Backspace, Backspace, Enter}, {0x00, 0x00}, "0"},
      {"double: lone minus is 0", shortNameId, {}, {Backspace, Backspace, "-", Enter}, {0x00, 0x00}, "0"},
      {"double: negative", shortNameId, {}, {Backspace, Backspace, "-5", Enter}, {0xFB, 0xFF}, "-5"},
      {"double: keys without a meaning in between", shortNameId, {}, {Down, "1", F1, Enter}, {0x91, 0x01}, "401"},
      {"single: Enter keeps the old value", unknown014, {}, {Enter}, {0x0C}, "12"},
      {"single: Enter on a shown 200 stores 200", unknown014, 200, {Enter}, {0xC8}, "200"},
      {"single: -56 stores 200", unknown014, {}, {Backspace, Backspace, "-56", Enter}, {0xC8}, "200"},
      {"single: -1 stores 255", unknown014, {}, {Backspace, Backspace, "-1", Enter}, {0xFF}, "255"},
      {"single: -128", unknown014, {}, {Backspace, Backspace, "-128", Enter}, {0x80}, "128"},
      {"single: 255", unknown014, {}, {Backspace, Backspace, "255", Enter}, {0xFF}, "255"},
      {"single: 0", unknown014, 99, {Backspace, Backspace, "0", Enter}, {0x00}, "0"},
      {"single: 256", unknown014, {}, {Backspace, Backspace, "256", Enter}, {}, "Value too large!"},
      {"single: 999", unknown014, {}, {Backspace, Backspace, "999", Enter}, {}, "Value too large!"},
      {"single: three digits at most", unknown014, {}, {Backspace, Backspace, "1234", Enter}, {0x7B}, "123"},
      {"single: -129", unknown014, {}, {Backspace, Backspace, "-129", Enter}, {}, "Value too small!"},
      {"single: -999", unknown014, {}, {Backspace, Backspace, "-9999", Enter}, {}, "Value too small!"},
  };
  return cases;
}

// An accepted number is written into the field, and only there; the option
// list, which has the keyboard again, shows the value read back. A refused
// one shows its message at column 49 of row 12 and waits for a key.
TEST(NumberEntry, NumbersAreWrittenInRangeAndRefusedOutOfIt) {
  for (const EntryCase& c : entryCases()) {
    SCOPED_TRACE(c.name);
    DemoTarget image;
    if (c.storedByte) image.setFieldByte(unitsSection, 0, c.field, *c.storedByte);
    ProgramSession session(image);
    ASSERT_EQ(session.run({selectField({unitsSection, 0, c.field}), Enter, c.keys}), ProgramSession::keysRanOut);

    const int32_t offset = fieldFileOffset({unitsSection, 0, c.field});
    std::vector<uint8_t> expected = session.original();
    for (size_t i = 0; i < c.written.size(); ++i) expected[static_cast<size_t>(offset) + i] = c.written[i];
    EXPECT_EQ(byteDifferences(expected, session.fileBytes()), "");

    const int row = 4 + c.field;
    if (c.written.empty()) {
      EXPECT_EQ(session.cells(12, 49, 64), c.shown);
      EXPECT_EQ(session.state().currentPanel, Panel::edit);
    } else {
      EXPECT_EQ(session.state().currentPanel, Panel::fields);
      EXPECT_EQ(session.readableCells(row, 59, 78), padded(c.shown, 20));
      EXPECT_EQ(session.readableCells(row, 32, 54),
                "[ " + padded(sectionTable[0].fields[c.field].name.str(), 20) + "]");
      EXPECT_EQ(session.cursorColumn(), 1);
      EXPECT_EQ(session.cursorRow(), 25);
    }
  }
}

// Esc, and a refused number once its message is dismissed, leave the
// screen as it was before the field was opened, and the file unchanged.
TEST(NumberEntry, EscAndDismissedRefusalsWriteNothingAndRestoreTheScreen) {
  struct Case {
    const char* name;
    KeyScript keys;
  };
  const Case cases[] = {
      {"Esc at once", {Esc}},
      {"Esc after digits", {Backspace, "123", Esc}},
      {"refusal dismissed by a letter", {Backspace, Backspace, "999", Enter, "x"}},
      {"refusal dismissed by Esc", {Backspace, Backspace, "999", Enter, Esc}},
      {"refusal dismissed by Enter", {Backspace, Backspace, "-999", Enter, Enter}},
  };
  const KeyScript toField = selectField({unitsSection, 0, unknown014});
  ProgramSession before;
  before.run(toField);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramSession session;
    // The program goes on after each of them: the script runs out.
    ASSERT_EQ(session.run({toField, Enter, c.keys}), ProgramSession::keysRanOut);
    EXPECT_EQ(session.readableScreen(), before.readableScreen());
    EXPECT_EQ(byteDifferences(session.original(), session.fileBytes()), "");
    EXPECT_EQ(session.state().currentPanel, Panel::fields);
  }
}

// The wait after a refusal takes one code: the 0 of an arrow key. Its scan
// code is then the next key of the main loop, on the field list.
TEST(NumberEntry, ArrowKeyDismissingARefusalAlsoMovesTheOptionCursor) {
  struct Case {
    ScanKey key;
    int32_t fieldAfter;
    Panel panelAfter;
  };
  const Case cases[] = {{Down, unknown014 + 1, Panel::fields},
                        {Up, unknown014 - 1, Panel::fields},
                        {End, 45, Panel::fields},
                        {Left, unknown014, Panel::records}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key.code));
    ProgramSession session;
    ASSERT_EQ(
        session.run({selectField({unitsSection, 0, unknown014}), Enter, Backspace, Backspace, "999", Enter, c.key}),
        ProgramSession::keysRanOut);
    EXPECT_EQ(session.state().selectedField(), c.fieldAfter);
    EXPECT_EQ(session.state().currentPanel, c.panelAfter);
    EXPECT_EQ(byteDifferences(session.original(), session.fileBytes()), "");
  }
}

// Enter at once confirms the old value, and it is written again: one write
// of the field's bytes, unchanged.
TEST(NumberEntry, EnterAtOnceWritesTheOldValueAgain) {
  struct Case {
    int32_t field;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {{shortNameId, {0x28, 0x00}}, {unknown014, {0x0C}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    MemoryFile file(DemoTarget().bytes());
    MemoryFileOpener opener(file);
    ProgramSession session;
    ASSERT_EQ(session.run({selectField({unitsSection, 0, c.field}), Enter, Enter, Esc}, opener), exitDone);
    std::vector<MemoryFile::Call> writes;
    for (const MemoryFile::Call& call : file.calls()) {
      if (call.op == MemoryFile::Op::write) writes.push_back(call);
    }
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].offset, fieldFileOffset({unitsSection, 0, c.field}));
    EXPECT_EQ(writes[0].written, c.bytes);
    EXPECT_EQ(file.bytes(), DemoTarget().bytes());
  }
}

// Keys typed into an open number entry (digits, a minus, Backspace, keys
// it ignores) change only the entry line: not one of them makes a call on
// the file. The Enter that ends the typing does (a write, or the preview's
// read of the text a reference points to).
TEST(NumberEntry, KeysTypedIntoTheEntryMakeNoFileCall) {
  constexpr int32_t nameRef = 1;  // StringReference
  struct Case {
    const char* what;
    int32_t field;
  };
  const Case cases[] = {
      {"double byte", shortNameId},
      {"single byte", unknown014},
      {"reference offset", nameRef},
  };
  const KeyScript typed = {Backspace, Backspace, "-", "9", Backspace, "12", Down, F1, Space, "x", 255, Left};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFile file(DemoTarget().bytes());
    MemoryFileOpener opener(file);
    ProgramSession session;
    // The calls made so far, whenever the program waits for a key.
    std::vector<int> callsAtWait;
    session.console().onKeyWait([&](const VirtualScreen&) { callsAtWait.push_back(file.callCount()); });
    const KeyScript opening = {selectField({unitsSection, 0, c.field}), Enter};
    ASSERT_EQ(session.run({opening, typed, Enter}, opener), ProgramSession::keysRanOut);
    const size_t open = opening.codes().size();
    const size_t typedAll = open + typed.codes().size();
    ASSERT_EQ(callsAtWait.size(), typedAll + 2);
    for (size_t wait = open + 1; wait <= typedAll; ++wait) {
      EXPECT_EQ(callsAtWait[wait], callsAtWait[open]) << "calls after key " << wait - open << " typed";
    }
    EXPECT_GT(callsAtWait.back(), callsAtWait[typedAll]) << "Enter made no call";
  }
}

TEST(NumberEntry, EditOnAnotherRecordWritesThatRecordOnly) {
  // Structures record 18, "(building graphics)" slot 35, a SingleByte.
  const int32_t field = 35;
  ASSERT_EQ(sectionTable[structuresSection].fields[field].type, FieldType::singleByte);
  ProgramSession session;
  EXPECT_EQ(session.run({selectField({structuresSection, 18, field}), Enter, Backspace, Backspace, Backspace, "-2",
                         Enter, Esc}),
            exitDone);
  EXPECT_EQ(byteDifferences(patched(session.original(), fieldFileOffset({structuresSection, 18, field}), {0xFE}),
                            session.fileBytes()),
            "");
}

}  // namespace
}  // namespace tabulith
