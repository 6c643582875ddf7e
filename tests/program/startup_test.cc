// Whole-program tests of start-up: the first screen, the two refusals of the
// file, and how a run ends.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "support/memory_file.h"
#include "support/program_session.h"

namespace tabulith {
namespace {

// The screen after start-up on the demo file, row by row: the header bar,
// the section list framed double (it has the keyboard), the entry and
// option lists framed single, each list's markers on its first row, the
// first 15 record names and the first 20 fields with their values.
const std::vector<std::string> initialScreen = {
    "══ Tabulith v1.1 ═══════════════════════════════════════════════ table editor ══",
    "                                                                                ",
    "╔═════════════════════════╗  ┌─────────────────────────┬──────────────────────┐ ",
    "║ [ Units               ] ║  │ [ Short name ID       ] │  40                  │ ",
    "║   Structures            ║  │   Name code ref.        │  Sandrunner          │ ",
    "╚═════════════════════════╝  │   Long name ID          │  140                 │ ",
    "                             │   WSA file code ref.    │  RUNNER.WSA          │ ",
    "┌─────────────────────────┐  │   Unknown 005           │  29                  │ ",
    "│ [ Sandrunner          ] │  │   Unknown 006           │  68                  │ ",
    "│   Dune Skiff            │  │   Hit points            │  50                  │ ",
    "│   Dust Crawler          │  │   Unknown 008           │  146                 │ ",
    "│   Spice Hauler          │  │   Sidebar icon gfxID    │  80                  │ ",
    "│   Ridge Walker          │  │   Cost                  │  60                  │ ",
    "│   Storm Lancer          │  │   Build Time            │  32                  │ ",
    "│   Gravel Tank           │  │   Tech level            │  1                   │ ",
    "│   Mirage Scout          │  │   Prerequisites         │  Tro                 │ ",
    "│   Thumper Rig           │  │   Unknown 014           │  12                  │ ",
    "│   Basalt Tank           │  │   Upgrades needed       │  0                   │ ",
    "│   Wind Glider           │  │   Sidebar command #1    │  Attack              │ ",
    "│   Ember Mortar          │  │   Sidebar command #2    │  Move                │ ",
    "│   Sietch Guard          │  │   Sidebar command #3    │  Retreat             │ ",
    "│   Dune Ranger           │  │   Sidebar command #4    │  Guard               │ ",
    "│   Sky Barge             │  │   Unknown 020           │  14                  │ ",
    "└─────────────────────────┘  └─────────────────────────┴──────────────────────┘ ",
    "                                                                                ",
};

TEST(Startup, FirstScreenThenEscEndsWithTheFileUnchanged) {
  ProgramSession session;
  EXPECT_EQ(session.run({Esc}), exitQuit);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(session.readableRow(row), initialScreen[row - 1]) << "row " << row << "\n" << session.readableScreen();
  }
  EXPECT_EQ(session.cursorColumn(), 1);
  EXPECT_EQ(session.cursorRow(), 25);
  EXPECT_EQ(byteDifferences(session.original(), session.fileBytes()), "");
  EXPECT_EQ(session.console().finishCount(), 1);
  EXPECT_EQ(session.errorText(), "");
}

// The file is refused before anything else is drawn: row 1 is the header,
// row 2 is blanked, the message stands from row 3 on, the rest of the
// screen keeps what was there, one key is read and the status is 1.
struct RefusalCase {
  const char* name;
  void (*prepare)(std::vector<uint8_t>& bytes);  // nullptr: no DUNE2.EXE at all
  std::vector<std::string> lines;
};

const RefusalCase refusals[] = {
    {"missing", nullptr, {"Error opening \"DUNE2.EXE\"."}},
    {"lower-case signature",
     [](std::vector<uint8_t>& bytes) {
       const std::string lower = "dune2.exe";
       std::copy(lower.begin(), lower.end(), bytes.begin() + signatureOffset);
     },
     {"Invalid \"DUNE2.EXE\" file.", "This program only works on the 1.07 version of Dune II."}},
    {"signature followed by more letters",
     [](std::vector<uint8_t>& bytes) { bytes[signatureOffset + 9] = 'X'; },
     {"Invalid \"DUNE2.EXE\" file.", "This program only works on the 1.07 version of Dune II."}},
    {"file ends after the nine letters",
     [](std::vector<uint8_t>& bytes) { bytes.resize(signatureOffset + 9); },
     {"Invalid \"DUNE2.EXE\" file.", "This program only works on the 1.07 version of Dune II."}},
    {"file ends before the signature",
     [](std::vector<uint8_t>& bytes) { bytes.resize(signatureOffset); },
     {"Invalid \"DUNE2.EXE\" file.", "This program only works on the 1.07 version of Dune II."}},
};

TEST(Startup, RefusedFileShowsItsMessageWaitsForOneCodeAndEndsWithStatus1) {
  for (const RefusalCase& c : refusals) {
    SCOPED_TRACE(c.name);
    ProgramSession session{ProgramSession::NoTarget{}};
    if (c.prepare != nullptr) {
      std::vector<uint8_t> bytes = DemoTarget().bytes();
      c.prepare(bytes);
      session.writeTarget(bytes);
    }
    // Whatever the terminal showed before: the program keeps rows 3 to 25
    // except where it writes its message. (Column 80 of row 25 stays
    // blank: writing there would scroll the screen.)
    for (int row = 1; row <= 25; ++row) {
      session.console().moveCursor(1, row);
      session.console().writeText(Text(std::string(row == 25 ? 79 : 80, '#')));
    }
    // An arrow key: its first code ends the wait, the second is never read.
    EXPECT_EQ(session.run({Down}), exitStartFailure);
    EXPECT_EQ(session.console().keysRead(), 1);
    EXPECT_EQ(session.console().finishCount(), 1);

    EXPECT_EQ(session.readableRow(1), initialScreen[0]);
    EXPECT_EQ(session.row(2), std::string(80, ' '));
    for (int row = 3; row <= 25; ++row) {
      std::string expected = row == 25 ? std::string(79, '#') + " " : std::string(80, '#');
      size_t line = static_cast<size_t>(row - 3);
      if (line < c.lines.size()) expected.replace(0, c.lines[line].size(), c.lines[line]);
      EXPECT_EQ(session.row(row), expected) << "row " << row;
    }
    EXPECT_EQ(session.fileBytes(), session.original());
  }
}

TEST(Startup, ShortestFileWithTheSignatureAndItsZeroIsAccepted) {
  std::vector<uint8_t> bytes = DemoTarget().bytes();
  bytes.resize(signatureOffset + 10);
  ProgramSession session{ProgramSession::NoTarget{}};
  session.writeTarget(bytes);
  EXPECT_EQ(session.run({Right, Esc}), exitQuit);
  EXPECT_EQ(session.readableCells(9, 5, 23), "Sandrunner         ");
}

TEST(Startup, KeysThatRunOutLeaveTheFileClosedForTheNextRun) {
  ProgramSession session;
  EXPECT_EQ(session.run({Right, Down}), ProgramSession::keysRanOut);
  // The lock of the first run is gone: a second program opens the file.
  EXPECT_EQ(session.run({Esc}), exitQuit);
  EXPECT_EQ(session.readableRow(4), initialScreen[3]);
}

TEST(Startup, FailedWriteEndsWithStatus2AndTheReportAfterTheConsoleIsFinished) {
  ProgramSession session;
  MemoryFile file(DemoTarget().bytes());
  file.failAlways(MemoryFile::Op::write, EIO);
  MemoryFileOpener opener(file);
  // Enter at once on the first field rewrites its value: the write fails.
  EXPECT_EQ(session.run({Right, Right, Enter, Enter, Esc}, opener), exitFileFailure);
  EXPECT_EQ(session.console().finishCount(), 1);
  EXPECT_NE(session.errorText().find("write failed"), std::string::npos) << session.errorText();
  EXPECT_EQ(session.console().keysLeft(), 1u);
}

}  // namespace
}  // namespace tabulith
