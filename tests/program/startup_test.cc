// Whole-program tests of start-up: the first screen, the two refusals of the
// file, and how a run ends.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_program.h"
#include "support/memory_file.h"
#include "support/program_session.h"
#include "support/report_watch.h"

namespace tabulith {
namespace {

// The screen after start-up on the demo file, row by row: the header bar,
// the section list framed double (it has the keyboard), the record and
// field lists framed single, each list's markers on its first row, the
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
  EXPECT_EQ(session.run({Esc}), exitDone);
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
// After the terminal is given back, the reason goes to standard error as
// one line.
struct RefusalCase {
  const char* name;
  void (*prepare)(std::vector<uint8_t>& bytes);  // nullptr: no DUNE2.EXE at all
  std::vector<std::string> lines;
  std::string report;
};

// Puts `text` (and nothing after it) at the signature's offset.
void putAtSignature(std::vector<uint8_t>& bytes, std::string_view text) {
  std::copy(text.begin(), text.end(), bytes.begin() + signatureOffset);
}

const std::vector<std::string> invalidFileLines = {"Invalid \"DUNE2.EXE\" file.",
                                                   "This program only works on the 1.07 version of Dune II."};

const RefusalCase refusals[] = {
    {"missing",
     nullptr,
     {"Error opening \"DUNE2.EXE\"."},
     "tabulith: cannot open DUNE2.EXE: there is no such file in the current directory"},
    {"lower-case signature", [](std::vector<uint8_t>& bytes) { putAtSignature(bytes, std::string("dune2.exe\0", 10)); },
     invalidFileLines,
     "tabulith: DUNE2.EXE is not version 1.07 of Dune II: at offset 228274 it reads \"dune2.exe\" where "
     "\"DUNE2.EXE\" belongs"},
    {"signature followed by more letters",
     [](std::vector<uint8_t>& bytes) { putAtSignature(bytes, std::string("DUNE2.EXEX\0", 11)); }, invalidFileLines,
     "tabulith: DUNE2.EXE is not version 1.07 of Dune II: at offset 228274 it reads \"DUNE2.EXEX\" where "
     "\"DUNE2.EXE\" belongs"},
    // What the file holds there never reaches the terminal raw.
    {"control codes and high bytes at the signature",
     [](std::vector<uint8_t>& bytes) { putAtSignature(bytes, std::string("\x1b]2;\\\"\x9b\xff\x07\0", 10)); },
     invalidFileLines,
     "tabulith: DUNE2.EXE is not version 1.07 of Dune II: at offset 228274 it reads "
     "\"\\x1B]2;\\\\\\\"\\x9B\\xFF\\x07\" where \"DUNE2.EXE\" belongs"},
    {"file ends after the nine letters", [](std::vector<uint8_t>& bytes) { bytes.resize(signatureOffset + 9); },
     invalidFileLines,
     "tabulith: DUNE2.EXE is not version 1.07 of Dune II: it is 228283 bytes long, too short for the signature "
     "at offset 228274"},
    {"file ends before the signature", [](std::vector<uint8_t>& bytes) { bytes.resize(signatureOffset); },
     invalidFileLines,
     "tabulith: DUNE2.EXE is not version 1.07 of Dune II: it is 228274 bytes long, too short for the signature "
     "at offset 228274"},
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
    EXPECT_EQ(session.run({Down}), exitRefused);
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
    EXPECT_EQ(session.errorText(), c.report + "\n");
  }
}

// Every reason an open is refused for shows the same message on the screen
// (and waits for one key); only the line on standard error, written once
// the terminal is given back, tells them apart.
OpenFailure refused(OpenRefusal refusal, int error, unsigned fileType = 0,
                    std::optional<LockHolder> holder = std::nullopt) {
  OpenFailure failure;
  failure.refusal = refusal;
  failure.error = error;
  failure.fileType = fileType;
  failure.holder = std::move(holder);
  return failure;
}

TEST(Startup, EveryRefusedOpenShowsOneMessageAndReportsItsReasonAfterwards) {
  struct Case {
    OpenFailure failure;
    std::string reason;  // after "tabulith: cannot open DUNE2.EXE: ", with the way to look for a file only read
  };
  const Case cases[] = {
      {refused(OpenRefusal::missing, ENOENT), "there is no such file in the current directory"},
      {refused(OpenRefusal::notRegularFile, EISDIR, S_IFDIR), "it is not a regular file but a directory"},
      {refused(OpenRefusal::notRegularFile, 0, S_IFIFO), "it is not a regular file but a named pipe"},
      {refused(OpenRefusal::notRegularFile, 0, S_IFCHR), "it is not a regular file but a character device"},
      {refused(OpenRefusal::notRegularFile, 0, 0), "it is not a regular file"},
      {refused(OpenRefusal::permissionDenied, EACCES),
       "permission denied (it must be readable and writable by you)\ntabulith: tabulith --read-only opens it to look, "
       "writing nothing"},
      {refused(OpenRefusal::readDenied, EACCES), "permission denied (it must be readable by you)"},
      {refused(OpenRefusal::noWritePermission, 0), "it is marked read-only (no write permission bit is set)\ntabulith: "
                                                   "tabulith --read-only opens it to look, writing nothing"},
      {refused(OpenRefusal::readOnlyFileSystem, EROFS),
       "it is on a read-only file system\ntabulith: tabulith --read-only opens it to look, writing nothing"},
      {refused(OpenRefusal::locked, EWOULDBLOCK, 0, LockHolder{4321, "vi"}),
       "it is locked by another program (process 4321, \"vi\")"},
      {refused(OpenRefusal::locked, EWOULDBLOCK, 0, LockHolder{77, ""}),
       "it is locked by another program (process 77)"},
      {refused(OpenRefusal::locked, EWOULDBLOCK, 0, LockHolder{78, "\x1b[31mred\n"}),
       "it is locked by another program (process 78, \"\\x1B[31mred\\x0A\")"},
      {refused(OpenRefusal::locked, EWOULDBLOCK), "it is locked by another program"},
      {refused(OpenRefusal::otherError, ETXTBSY), std::strerror(ETXTBSY)},
      {refused(OpenRefusal::otherError, EPERM), std::strerror(EPERM)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    MemoryFile file(DemoTarget().bytes());
    MemoryFileOpener opener(file);
    opener.refuse(c.failure);
    ScriptedConsole console;
    console.addKeys({'x', 'y'});
    ReportWatch watch([&console] { return console.finishCount(); });
    std::ostream errors(&watch);
    EXPECT_EQ(runProgram(console, opener, errors), exitRefused);
    EXPECT_EQ(console.keysRead(), 1);
    EXPECT_EQ(console.finishCount(), 1);
    EXPECT_EQ(watch.finishesBeforeReport(), 1) << "the reason came before the terminal was given back";
    EXPECT_EQ(watch.str(), "tabulith: cannot open DUNE2.EXE: " + c.reason + "\n");
    EXPECT_EQ(file.calls().size(), 0u);
    const std::string line = "Error opening \"DUNE2.EXE\".";
    EXPECT_EQ(console.screen().rowText(3), line + std::string(80 - line.size(), ' '));
    for (int row = 4; row <= 25; ++row) EXPECT_EQ(console.screen().rowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(console.screen().cursorColumn(), 1);
    EXPECT_EQ(console.screen().cursorRow(), 4);
  }
}

// The same through the real opener: what is on disk decides the reason.
TEST(Startup, RealFilesAreRefusedForWhatTheyAre) {
  struct Case {
    const char* what;
    void (*prepare)(const std::string& path);
    std::string reason;  // with, for a file that may only be read, how to look at it
  };
  const Case cases[] = {
      {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); },
       "it is not a regular file but a directory"},
      {"read-only",
       [](const std::string& path) {
         std::ofstream(path) << "x";
         std::filesystem::permissions(path, std::filesystem::perms(0444));
       },
       "it is marked read-only (no write permission bit is set)\n"
       "tabulith: tabulith --read-only opens it to look, writing nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramSession session{ProgramSession::NoTarget{}};
    c.prepare(session.targetPath());
    EXPECT_EQ(session.run({Esc}), exitRefused);
    EXPECT_EQ(session.row(3).substr(0, 26), "Error opening \"DUNE2.EXE\".");
    EXPECT_EQ(session.errorText(), "tabulith: cannot open DUNE2.EXE: " + c.reason + "\n");
  }
}

TEST(Startup, ShortestFileWithTheSignatureAndItsZeroIsAccepted) {
  std::vector<uint8_t> bytes = DemoTarget().bytes();
  bytes.resize(signatureOffset + 10);
  ProgramSession session{ProgramSession::NoTarget{}};
  session.writeTarget(bytes);
  EXPECT_EQ(session.run({Right, Esc}), exitDone);
  EXPECT_EQ(session.readableCells(9, 5, 23), "Sandrunner         ");
}

TEST(Startup, KeysThatRunOutLeaveTheFileClosedForTheNextRun) {
  ProgramSession session;
  EXPECT_EQ(session.run({Right, Down}), ProgramSession::keysRanOut);
  // The lock of the first run is gone: a second program opens the file.
  EXPECT_EQ(session.run({Esc}), exitDone);
  EXPECT_EQ(session.readableRow(4), initialScreen[3]);
}

TEST(Startup, FailedWriteEndsWithStatus2AndTheReportAfterTheConsoleIsFinished) {
  ProgramSession session;
  MemoryFile file(DemoTarget().bytes());
  file.failAlways(MemoryFile::Op::write, EIO);
  MemoryFileOpener opener(file);
  // Enter at once on the first field rewrites its value: the write fails.
  EXPECT_EQ(session.run({Right, Right, Enter, Enter, Esc}, opener), exitFailed);
  EXPECT_EQ(session.console().finishCount(), 1);
  EXPECT_NE(session.errorText().find("write failed"), std::string::npos) << session.errorText();
  EXPECT_EQ(session.console().keysLeft(), 1u);
}

}  // namespace
}  // namespace tabulith
