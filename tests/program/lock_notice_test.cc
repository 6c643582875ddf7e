// Whole-program tests of a confirmed value that another program's lock
// refuses: every editor that writes shows the refusal on one row of the
// edit panel, writes nothing, and goes on as it was; the next key takes the
// notice away, and a confirm once the lock is gone writes.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "schema/section_catalog.h"
#include "support/memory_file.h"
#include "support/program_session.h"
#include "support/screen_rows.h"

namespace tabulith {
namespace {

constexpr int noticeRow = 11;

struct Case {
  const char* what;
  KeyScript open;     // from the start: the editor open, the value chosen
  KeyScript confirm;  // the key that writes it
};

// Fields of the first records: Short name ID (a number), Name code ref. (a
// reference), Movement type (a list of names), Owner (a set of houses).
const Case cases[] = {
    {"number entry", {selectField({unitsSection, 0, 0}), Enter, Backspace, "7"}, {Enter}},
    {"reference preview",
     {selectField({unitsSection, 0, 1}), Enter, repeated(8, KeyScript{Backspace}), "227000", Enter},
     {Enter}},
    {"name list", {selectField({unitsSection, 1, 31}), Enter, Up}, {Space}},
    {"flag list", {selectField({unitsSection, 0, 23}), Enter, Down}, {Space}},
};

// The screen as rows, for comparing all of it but one row.
std::vector<std::string> rowsOf(const ProgramSession& session) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(session.readableRow(row));
  return rows;
}

TEST(LockNotice, AConfirmThatTheLockRefusesSaysSoWritesNothingAndGoesOn) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The screen just before the confirm, as a free file shows it.
    ProgramSession before;
    ASSERT_EQ(before.run(c.open), ProgramSession::keysRanOut);

    ProgramSession session;
    MemoryFile file(session.original());
    file.failAlways(MemoryFile::Op::lock, EAGAIN);
    file.lockHeldBy(LockHolder{4242, "py\x1b[2J\xE9thon"});
    MemoryFileOpener opener(file);
    ASSERT_EQ(session.run(c.open + c.confirm, opener), ProgramSession::keysRanOut);
    EXPECT_EQ(file.writes(), 0);
    EXPECT_EQ(file.bytes(), session.original());
    EXPECT_EQ(session.state().currentPanel, Panel::edit);
    // The holder's name comes in printable ASCII only.
    EXPECT_EQ(session.readableCells(noticeRow, 15, 66), panelRow("Not written: locked by process 4242 (py?[2J?thon)"))
        << session.readableScreen();
    std::vector<std::string> shown = rowsOf(session);
    std::vector<std::string> expected = rowsOf(before);
    shown.erase(shown.begin() + (noticeRow - 1));
    expected.erase(expected.begin() + (noticeRow - 1));
    EXPECT_EQ(shown, expected) << session.readableScreen();
    EXPECT_EQ(before.readableCells(noticeRow, 15, 66), panelRow(""));

    // The next key, even one that does nothing there, takes it away.
    ProgramSession next;
    MemoryFile nextFile(next.original());
    nextFile.failAlways(MemoryFile::Op::lock, EAGAIN);
    MemoryFileOpener nextOpener(nextFile);
    ASSERT_EQ(next.run(c.open + c.confirm + KeyScript{Right}, nextOpener), ProgramSession::keysRanOut);
    EXPECT_EQ(next.readableCells(noticeRow, 15, 66).find("Not written"), std::string::npos) << next.readableScreen();
    EXPECT_EQ(nextFile.writes(), 0);
  }
}

TEST(LockNotice, WithTheLockGoneTheSameConfirmWrites) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramSession session;
    MemoryFile file(session.original());
    file.failNext(MemoryFile::Op::lock, EAGAIN);
    MemoryFileOpener opener(file);
    ASSERT_EQ(session.run(c.open + c.confirm + c.confirm, opener), ProgramSession::keysRanOut);
    EXPECT_EQ(file.writes(), 1);
    EXPECT_NE(file.bytes(), session.original());
    EXPECT_EQ(session.readableCells(noticeRow, 15, 66).find("Not written"), std::string::npos)
        << session.readableScreen();
  }
}

TEST(LockNotice, AnUnknownHolderIsAnotherProgramAndEscLeavesTheEditor) {
  ProgramSession session;
  MemoryFile file(session.original());
  file.failAlways(MemoryFile::Op::lock, EINTR);  // the wait ended by a key
  MemoryFileOpener opener(file);
  ASSERT_EQ(session.run({cases[0].open, Enter}, opener), ProgramSession::keysRanOut);
  EXPECT_EQ(session.readableCells(noticeRow, 15, 66), panelRow("Not written: locked by another program"));

  ProgramSession leaving;
  MemoryFile leftFile(leaving.original());
  leftFile.failAlways(MemoryFile::Op::lock, EINTR);
  MemoryFileOpener leftOpener(leftFile);
  ASSERT_EQ(leaving.run({cases[0].open, Enter, Esc}, leftOpener), ProgramSession::keysRanOut);
  EXPECT_EQ(leaving.state().currentPanel, Panel::fields);
  EXPECT_EQ(leaving.run({cases[0].open, Enter, Esc, Esc}, leftOpener), exitDone);
  EXPECT_EQ(leftFile.writes(), 0);
  EXPECT_EQ(leftFile.bytes(), leaving.original());
  EXPECT_EQ(leaving.errorText(), "");
}

}  // namespace
}  // namespace tabulith
