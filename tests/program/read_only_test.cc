// Whole-program tests of the editor on a file opened for reading only: it
// browses with the screens of a writable file, each confirm shows a notice
// on one row of the edit panel and writes nothing, and the file is opened
// without the lock that keeps a second editor out.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "schema/section_catalog.h"
#include "support/command_run.h"
#include "support/memory_file.h"
#include "support/program_session.h"
#include "support/screen_rows.h"
#include "target/posix_file.h"

namespace tabulith {
namespace {

constexpr int noticeRow = 11;
const std::string readOnlyNotice = "Not written: the file is open read-only";

std::vector<std::string> rowsOf(const ProgramSession& session) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(session.readableRow(row));
  return rows;
}

void makeReadOnly(const ProgramSession& session) { ASSERT_EQ(::chmod(session.targetPath().c_str(), 0444), 0); }

TEST(ReadOnly, BrowsingShowsTheScreensOfAWritableFile) {
  const KeyScript scripts[] = {
      {},
      {Right, Down, Down, PgDn},
      {Down, Right, End, Right, PgDn, Down},
      {selectField({unitsSection, 0, 0}), Enter},                                                      // a number entry
      {selectField({unitsSection, 1, 31}), Enter, Up},                                                 // a name list
      {selectField({unitsSection, 0, 23}), Enter, Down},                                               // a flag list
      {selectField({unitsSection, 0, 1}), Enter, repeated(8, KeyScript{Backspace}), "227000", Enter},  // a preview
  };
  for (const KeyScript& keys : scripts) {
    ProgramSession writable;
    ASSERT_EQ(writable.run(keys), ProgramSession::keysRanOut);
    ProgramSession readOnly;
    makeReadOnly(readOnly);
    ASSERT_EQ(readOnly.runReadOnly(keys), ProgramSession::keysRanOut) << readOnly.errorText();
    EXPECT_EQ(rowsOf(readOnly), rowsOf(writable)) << readOnly.readableScreen();
    EXPECT_EQ(readOnly.runReadOnly({keys, repeated(4, KeyScript{Esc})}), exitDone);
    EXPECT_EQ(readOnly.errorText(), "");
  }
}

struct Case {
  const char* what;
  KeyScript open;     // from the start: the editor open, the value chosen
  KeyScript confirm;  // the key that would write it
};

const Case cases[] = {
    {"number entry", {selectField({unitsSection, 0, 0}), Enter, Backspace, "7"}, {Enter}},
    {"reference preview",
     {selectField({unitsSection, 0, 1}), Enter, repeated(8, KeyScript{Backspace}), "227000", Enter},
     {Enter}},
    {"reference preview, Space", {selectField({unitsSection, 0, 1}), Enter, Backspace, "1", Enter}, {Space}},
    {"name list, Space", {selectField({unitsSection, 1, 31}), Enter, Up}, {Space}},
    {"name list, Enter", {selectField({unitsSection, 1, 31}), Enter, Up}, {Enter}},
    {"flag list", {selectField({unitsSection, 0, 23}), Enter, Down}, {Space}},
};

TEST(ReadOnly, EachConfirmShowsTheRefusalAndWritesNothing) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramSession before;
    ASSERT_EQ(before.run(c.open), ProgramSession::keysRanOut);

    ProgramSession session;
    MemoryFile file(session.original());
    MemoryFileOpener opener(file);
    ASSERT_EQ(session.runReadOnly(c.open + c.confirm, opener), ProgramSession::keysRanOut);
    EXPECT_EQ(file.writes(), 0);
    EXPECT_EQ(file.syncs(), 0);
    EXPECT_EQ(file.bytes(), session.original());
    EXPECT_EQ(session.state().currentPanel, Panel::edit);
    EXPECT_EQ(session.readableCells(noticeRow, 15, 66), panelRow(readOnlyNotice)) << session.readableScreen();
    // Everything else is the screen before the confirm.
    std::vector<std::string> shown = rowsOf(session);
    std::vector<std::string> expected = rowsOf(before);
    shown.erase(shown.begin() + (noticeRow - 1));
    expected.erase(expected.begin() + (noticeRow - 1));
    EXPECT_EQ(shown, expected) << session.readableScreen();

    // Confirmed again and again, on a real file that may only be read, and
    // left with Esc: nothing written, nothing reported.
    ProgramSession real;
    makeReadOnly(real);
    EXPECT_EQ(real.runReadOnly({c.open, c.confirm, c.confirm, Right, c.confirm, repeated(4, KeyScript{Esc})}),
              exitDone);
    EXPECT_EQ(real.fileBytes(), real.original());
    EXPECT_EQ(real.errorText(), "");
  }
}

TEST(ReadOnly, TheNextKeyTakesTheNoticeAway) {
  ProgramSession session;
  makeReadOnly(session);
  ASSERT_EQ(session.runReadOnly({cases[0].open, Enter, Right}), ProgramSession::keysRanOut);
  EXPECT_EQ(session.readableCells(noticeRow, 15, 66), panelRow("")) << session.readableScreen();
}

// Opens the editor's file as the given opener does, then tries it as a
// second editor and as `set` would (for writing, with the exclusive lock)
// while the first holds it open.
class SecondOpener : public FileOpener {
 public:
  SecondOpener(FileOpener& first, FileOpener& second) : first_(first), second_(second) {}
  OpenResult open(const Text& name) override {
    OpenResult result = first_.open(name);
    if (result.file) {
      const OpenResult beside = second_.open(name);
      secondRefusal = beside.file ? std::optional<OpenRefusal>() : beside.failure.refusal;
    }
    return result;
  }
  std::optional<OpenRefusal> secondRefusal = OpenRefusal::otherError;

 private:
  FileOpener& first_;
  FileOpener& second_;
};

TEST(ReadOnly, NoExclusiveLockKeepsASecondEditorOut) {
  ProgramSession session;
  InDirectory inside(session.directory().path());
  PosixFileOpener writer;
  {
    PosixFileOpener reader(AT_FDCWD, PosixFileOpener::Access::readOnly);
    SecondOpener opener(reader, writer);
    ASSERT_EQ(session.runReadOnly({Right, Down}, opener), ProgramSession::keysRanOut);
    EXPECT_EQ(opener.secondRefusal, std::nullopt);
  }
  // The writable editor's lock does keep the second out: the check above
  // can fail.
  PosixFileOpener lockingEditor;
  SecondOpener opener(lockingEditor, writer);
  ASSERT_EQ(session.run({Right, Down}, opener), ProgramSession::keysRanOut);
  EXPECT_EQ(opener.secondRefusal, OpenRefusal::locked);
}

TEST(ReadOnly, TheCommandLineTakesItWithMinusFInEitherOrder) {
  TempDir dir;
  InDirectory inside(dir.path());
  const std::vector<std::vector<std::string>> lines = {{"--read-only"},
                                                       {"-r"},
                                                       {"-f", "GAME.EXE", "--read-only"},
                                                       {"--read-only", "-f", "GAME.EXE"},
                                                       {"-r", "-f", "GAME.EXE"}};
  for (const std::vector<std::string>& line : lines) {
    const CommandResult result = runTabulith(line);
    EXPECT_TRUE(result.runsEditor) << line.back();
    EXPECT_TRUE(result.readOnly) << line.back();
    EXPECT_EQ(result.editorFile, line.size() == 1 ? "DUNE2.EXE" : "GAME.EXE");
    EXPECT_EQ(result.out + result.err, "");
  }
  EXPECT_FALSE(runTabulith({"-f", "GAME.EXE"}).readOnly);
  const CommandResult command = runTabulith({"--read-only", "get", "units", "0", "0"});
  EXPECT_FALSE(command.runsEditor);
  EXPECT_EQ(command.status, exitFailed);
  EXPECT_NE(command.err.find("get takes no --read-only"), std::string::npos) << command.err;
}

}  // namespace
}  // namespace tabulith
