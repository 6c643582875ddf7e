// One editing session (browse, a number, a reference, flags, single
// choices, quit) run once without faults to log its file calls, then once
// for every call with that call failing. Each faulted run must stop at the
// failing call (a write whose bytes had reached the file first writes the
// old ones back), draw nothing more, end with exit status 2 and a report
// naming the operation after the console was given back, and leave the file
// holding exactly the writes made before the failing one: in memory for
// every call, on disk for a few.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "demo_target.h"
#include "schema/section_catalog.h"
#include "support/faulty_file.h"
#include "support/memory_file.h"
#include "support/program_session.h"
#include "support/report_watch.h"
#include "support/scripted_console.h"
#include "target/posix_file.h"

namespace tabulith {
namespace {

// The session's fields, as (section, record, field).
constexpr int32_t editedUnit = 2;
constexpr int32_t hitPoints = 6;           // DoubleByte
constexpr int32_t wsaFileRef = 3;          // StringReference
constexpr int32_t prerequisites = 12;      // Prerequisites
constexpr int32_t owner = 23;              // Ownership
constexpr int32_t movementType = 31;       // MovementType
constexpr int32_t upgradesNeeded = 14;     // SingleByte
constexpr int32_t firstConstrOption = 43;  // ConstructionOption, Structures

KeyScript editingSession() {
  return {
      Right,
      repeated(editedUnit, {Down}),
      Right,  // the record's fields
      repeated(hitPoints, {Down}),
      Enter,
      repeated(6, KeyScript{Backspace}),
      "1234",
      Enter,
      repeated(hitPoints - wsaFileRef, {Up}),
      Enter,
      repeated(7, KeyScript{Backspace}),
      "228274",
      Enter,
      Enter,  // the signature text, confirmed
      repeated(upgradesNeeded - wsaFileRef, {Down}),
      Enter,
      repeated(3, KeyScript{Backspace}),
      "-7",
      Enter,
      repeated(upgradesNeeded - prerequisites, {Up}),
      Enter,
      Space,
      Down,
      Space,
      Space,
      Enter,
      repeated(owner - prerequisites, {Down}),
      Enter,
      Down,
      Down,
      Space,
      Enter,
      repeated(movementType - owner, {Down}),
      Enter,
      Up,
      Enter,
      Left,
      Left,
      Down,
      Right,
      Right,  // Structures, its field list
      PgDn,
      PgDn,
      repeated(firstConstrOption - 38, {Down}),
      Enter,
      Down,
      Down,
      Down,
      Space,
      Esc,
  };
}

struct SessionOutcome {
  int status = -1;
  std::string errors;
  int finishesBeforeReport = -1;
  int finishes = 0;
  MemoryFile file;  // the bytes stored and the calls made
  // The calls made before the program first waited for a key: those of
  // the start, up to the first screen.
  int callsBeforeFirstKey = -1;
  // The screen just before the call numbered `watchedCall` came, and as
  // the run left it.
  VirtualScreen screenAtCall;
  VirtualScreen screenAtEnd;
};

// Runs the session on a copy of `image` with the faults `plan` puts on the
// file, taking the screen as it stands when call `watchedCall` comes.
SessionOutcome runSessionOn(const std::vector<uint8_t>& image, const std::function<void(MemoryFile&)>& plan,
                            int watchedCall = 0) {
  SessionOutcome outcome;
  outcome.file = MemoryFile(image);
  ScriptedConsole console;
  console.onKeyWait([&](const VirtualScreen&) {
    if (outcome.callsBeforeFirstKey < 0) outcome.callsBeforeFirstKey = outcome.file.callCount();
  });
  if (watchedCall > 0) outcome.file.beforeCall(watchedCall, [&] { outcome.screenAtCall = console.screen(); });
  plan(outcome.file);
  MemoryFileOpener opener(outcome.file);
  const KeyScript keys = editingSession();
  for (uint8_t code : keys.codes()) console.addKey(code);
  ReportWatch watch([&console] { return console.finishCount(); });
  std::ostream errors(&watch);
  outcome.status = runProgram(console, opener, errors);
  outcome.errors = watch.str();
  outcome.finishesBeforeReport = watch.finishesBeforeReport();
  outcome.finishes = console.finishCount();
  outcome.screenAtEnd = console.screen();
  return outcome;
}

// The same with the call numbered `failingCall` (0: none) failing with `error`.
SessionOutcome runSessionOn(const std::vector<uint8_t>& image, int failingCall, int error) {
  return runSessionOn(
      image,
      [&](MemoryFile& file) {
        if (failingCall > 0) file.failAt(failingCall, error);
      },
      failingCall);
}

// "" when the run drew nothing after the call it watched: the screen and
// its cursor as they were then; else the first row that differs.
std::string drawnAfterTheCall(const SessionOutcome& run) {
  const VirtualScreen& then = run.screenAtCall;
  const VirtualScreen& now = run.screenAtEnd;
  for (int row = 1; row <= VirtualScreen::rows; ++row) {
    if (then.rowText(row) != now.rowText(row)) {
      return "row " + std::to_string(row) + " was [" + then.rowText(row) + "], is [" + now.rowText(row) + "]";
    }
  }
  if (then.cursorColumn() != now.cursorColumn() || then.cursorRow() != now.cursorRow()) return "the cursor moved";
  return "";
}

// The name the report gives each kind of call.
std::string reportedOperation(MemoryFile::Op op) {
  switch (op) {
    case MemoryFile::Op::read:
      return "read";
    case MemoryFile::Op::write:
      return "write";
    case MemoryFile::Op::sync:
      return "flush";
    case MemoryFile::Op::size:
      return "size query";
    case MemoryFile::Op::close:
      return "close";
    case MemoryFile::Op::check:
      return "name check";
    case MemoryFile::Op::lock:
      return "lock";
    case MemoryFile::Op::unlock:
      return "unlock";
  }
  return "?";
}

int errorFor(MemoryFile::Op op) { return op == MemoryFile::Op::write ? ENOSPC : EIO; }

bool sameCall(const MemoryFile::Call& a, const MemoryFile::Call& b) {
  return a.op == b.op && a.offset == b.offset && a.count == b.count && a.written == b.written;
}

// Puts what a write call carried into `image`; other calls change nothing.
void replay(std::vector<uint8_t>& image, const MemoryFile::Call& call) {
  if (call.op == MemoryFile::Op::write)
    std::copy(call.written.begin(), call.written.end(), image.begin() + static_cast<std::ptrdiff_t>(call.offset));
}

// Whether call `n` (from 1) of `calls` comes after the bytes of a write
// reached the file and before that write ended (its sync, the look-up of
// the name after it, the lock let go): a failure there writes them back.
// A call past the last one is inside nothing.
bool insideAWrite(const std::vector<MemoryFile::Call>& calls, int n) {
  using Op = MemoryFile::Op;
  const auto i = static_cast<size_t>(n - 1);
  if (i >= calls.size()) return false;
  for (size_t back = 1; back <= 3 && back <= i; ++back) {
    const Op op = calls[i - back + 1].op;
    if (op != Op::sync && op != Op::check && op != Op::unlock) return false;
    if (calls[i - back].op == Op::write) return op == Op::sync || back > 1;
  }
  return false;
}

// The file as the calls before call `n` leave it, less the write that call
// `n` is inside, which its failure undoes.
std::vector<uint8_t> afterCallsBefore(const std::vector<uint8_t>& image, const std::vector<MemoryFile::Call>& calls,
                                      int n) {
  std::vector<uint8_t> bytes = image;
  int last = n - 1;
  if (insideAWrite(calls, n)) {
    while (calls[static_cast<size_t>(last - 1)].op != MemoryFile::Op::write) --last;
    --last;
  }
  for (int i = 0; i < last; ++i) replay(bytes, calls[static_cast<size_t>(i)]);
  return bytes;
}

class FaultInjection : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    image_ = new std::vector<uint8_t>(DemoTarget().bytes());
    clean_ = new SessionOutcome(runSessionOn(*image_, 0, 0));
  }
  static void TearDownTestSuite() {
    delete clean_;
    delete image_;
  }

  static std::vector<uint8_t>* image_;
  static SessionOutcome* clean_;
};

std::vector<uint8_t>* FaultInjection::image_ = nullptr;
SessionOutcome* FaultInjection::clean_ = nullptr;

TEST_F(FaultInjection, SessionWithoutFaultsEditsEveryFieldAndQuits) {
  const SessionOutcome& run = *clean_;
  EXPECT_EQ(run.status, exitDone);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.finishes, 1);
  const std::vector<MemoryFile::Call>& calls = run.file.calls();
  ASSERT_FALSE(calls.empty());
  // The start's calls, up to the first screen, are a few of many.
  EXPECT_GT(run.callsBeforeFirstKey, 0);
  EXPECT_LT(run.callsBeforeFirstKey, static_cast<int>(calls.size()) / 4);
  EXPECT_EQ(calls.back().op, MemoryFile::Op::close);
  // Every field the script edits was written, each in one write: the
  // reference and the prerequisites with all their four bytes.
  struct Edit {
    int32_t section, record, field;
    size_t bytes;
  };
  const Edit edits[] = {
      {unitsSection, editedUnit, hitPoints, 2},      {unitsSection, editedUnit, wsaFileRef, 4},
      {unitsSection, editedUnit, upgradesNeeded, 1}, {unitsSection, editedUnit, prerequisites, 4},
      {unitsSection, editedUnit, owner, 1},          {unitsSection, editedUnit, movementType, 1},
      {structuresSection, 0, firstConstrOption, 1},
  };
  for (const Edit& edit : edits) {
    const int64_t at = fieldFileOffset({edit.section, edit.record, edit.field});
    bool written = false;
    for (const MemoryFile::Call& call : calls) {
      if (call.op == MemoryFile::Op::write && call.offset == at) {
        written = true;
        EXPECT_EQ(call.count, edit.bytes) << "write at " << at;
      }
    }
    EXPECT_TRUE(written) << "field " << edit.field << " of section " << edit.section << " was not written";
  }
  std::vector<uint8_t> replayed = *image_;
  for (const MemoryFile::Call& call : calls) replay(replayed, call);
  EXPECT_EQ(replayed, run.file.bytes());
}

TEST_F(FaultInjection, EveryFailingCallEndsTheRunWithTheWritesMadeBeforeIt) {
  const std::vector<MemoryFile::Call>& cleanCalls = clean_->file.calls();
  const int32_t refAt = fieldFileOffset({unitsSection, editedUnit, wsaFileRef});
  const std::vector<uint8_t> oldRef(image_->begin() + refAt, image_->begin() + refAt + 4);
  const std::vector<uint8_t> newRef(clean_->file.bytes().begin() + refAt, clean_->file.bytes().begin() + refAt + 4);
  ASSERT_NE(oldRef, newRef);

  int undone = 0;
  for (int n = 1; n <= static_cast<int>(cleanCalls.size()); ++n) {
    const MemoryFile::Call& failing = cleanCalls[static_cast<size_t>(n - 1)];
    const int error = errorFor(failing.op);
    SCOPED_TRACE("call " + std::to_string(n) + " (" + opName(failing.op) + " at " + std::to_string(failing.offset) +
                 ") fails");
    const SessionOutcome run = runSessionOn(*image_, n, error);

    EXPECT_EQ(run.status, exitFailed);
    EXPECT_EQ(run.finishes, 1);
    EXPECT_EQ(run.finishesBeforeReport, 1) << "the report came before the console was finished";
    // Nothing is drawn after the failure, the start-up's screen included:
    // no value from the failed file (a read's missing bytes, a write
    // undone) reaches the screen above the report.
    EXPECT_EQ(drawnAfterTheCall(run), "");
    const std::string operation = reportedOperation(failing.op);
    EXPECT_EQ(run.errors.rfind("tabulith: " + operation + " failed", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(std::strerror(error)), std::string::npos) << run.errors;
    if (failing.op == MemoryFile::Op::read || failing.op == MemoryFile::Op::write) {
      EXPECT_NE(run.errors.find(" at offset " + std::to_string(failing.offset) + " "), std::string::npos) << run.errors;
    }

    // The same calls as without the fault up to the failing one; after it,
    // only the old bytes written back and synced, where the write's own had
    // reached the file.
    const bool inside = insideAWrite(cleanCalls, n);
    undone += inside ? 1 : 0;
    const std::vector<MemoryFile::Call>& calls = run.file.calls();
    ASSERT_EQ(calls.size(), static_cast<size_t>(n) + (inside ? 2 : 0)) << "calls went on after the failure";
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
      ASSERT_TRUE(sameCall(calls[i], cleanCalls[i])) << "call " << i + 1;
    }
    EXPECT_EQ(calls[static_cast<size_t>(n - 1)].result, error);
    if (inside) {
      EXPECT_EQ(calls[static_cast<size_t>(n)].op, MemoryFile::Op::write);
      EXPECT_EQ(calls[static_cast<size_t>(n) + 1].op, MemoryFile::Op::sync);
      EXPECT_NE(run.errors.find("\ntabulith: DUNE2.EXE: nothing changed: the old bytes were written back\n"),
                std::string::npos)
          << run.errors;
    } else {
      EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    }

    const std::vector<uint8_t>& stored = run.file.bytes();
    const std::vector<uint8_t> ref(stored.begin() + refAt, stored.begin() + refAt + 4);
    EXPECT_TRUE(ref == oldRef || ref == newRef) << "reference half written";
    EXPECT_EQ(byteDifferences(afterCallsBefore(*image_, cleanCalls, n), stored), "")
        << "file differs from the writes before the failure";
    if (::testing::Test::HasFailure()) break;  // one failing call explains the rest
  }
  EXPECT_EQ(undone, 3 * clean_->file.writes()) << "each write's sync, second look-up and unlock";
}

// Another program changes the file (its name now names another file or
// none, or it is truncated) just before one of the session's look-ups of
// the name: before a write, nothing more reaches the file; right after one,
// the old bytes go back where it wrote (unless the file was cut shorter
// than that). The run ends with status 2 and a report of what happened.
TEST_F(FaultInjection, AFileChangedByAnotherProgramStopsTheNextWrite) {
  const std::vector<MemoryFile::Call>& cleanCalls = clean_->file.calls();
  struct Change {
    FileChange change;
    std::string before;  // the report of a change found before a write
    std::string during;  // and right after one
  };
  const Change changes[] = {
      {FileChange::replaced, "tabulith: DUNE2.EXE was replaced by another program; nothing written\n",
       "tabulith: DUNE2.EXE was replaced by another program during a write\n"
       "tabulith: the write went to the file that had the name, now at /elsewhere/DUNE2.BAK; DUNE2.EXE was not "
       "written\n"
       "tabulith: that file: nothing changed: the old bytes were written back\n"},
      {FileChange::removed, "tabulith: DUNE2.EXE was removed by another program; nothing written\n",
       "tabulith: DUNE2.EXE was removed by another program during a write\n"
       "tabulith: the write went to the file that had the name, now at /elsewhere/DUNE2.BAK; DUNE2.EXE was not "
       "written\n"
       "tabulith: that file: nothing changed: the old bytes were written back\n"},
      {FileChange::resized, "tabulith: DUNE2.EXE was changed in size by another program; nothing written\n",
       "tabulith: DUNE2.EXE was changed in size by another program; nothing written\n"},
  };
  // No write without a look-up of the name right before it and right after its sync.
  for (size_t i = 0; i < cleanCalls.size(); ++i) {
    if (cleanCalls[i].op != MemoryFile::Op::write) continue;
    ASSERT_GT(i, 0u);
    ASSERT_LT(i + 2, cleanCalls.size());
    ASSERT_EQ(cleanCalls[i - 1].op, MemoryFile::Op::check) << "call " << i + 1 << " writes unchecked";
    ASSERT_EQ(cleanCalls[i + 2].op, MemoryFile::Op::check) << "call " << i + 1 << " is not looked at after";
  }
  int during = 0;
  for (int n = 1; n <= static_cast<int>(cleanCalls.size()); ++n) {
    if (cleanCalls[static_cast<size_t>(n - 1)].op != MemoryFile::Op::check) continue;
    const bool afterWrite = insideAWrite(cleanCalls, n);
    during += afterWrite ? 1 : 0;
    for (const Change& c : changes) {
      SCOPED_TRACE("before call " + std::to_string(n) + ", " + c.before);
      const SessionOutcome run = runSessionOn(
          *image_,
          [&](MemoryFile& file) {
            file.changeAt(n, c.change);
            file.movedTo("/elsewhere/DUNE2.BAK");
          },
          n);
      EXPECT_EQ(run.status, exitFailed);
      EXPECT_EQ(run.errors, afterWrite ? c.during : c.before);
      EXPECT_EQ(run.finishesBeforeReport, 1);
      EXPECT_EQ(drawnAfterTheCall(run), "");
      // A truncated file stays empty: no write fills it up again. It is
      // asked its size, as the write's bytes may still be in it.
      const std::vector<MemoryFile::Op> extra =
          !afterWrite                       ? std::vector<MemoryFile::Op>{}
          : c.change == FileChange::resized ? std::vector<MemoryFile::Op>{MemoryFile::Op::size}
                                            : std::vector<MemoryFile::Op>{MemoryFile::Op::write, MemoryFile::Op::sync};
      const std::vector<MemoryFile::Call>& calls = run.file.calls();
      ASSERT_EQ(calls.size(), static_cast<size_t>(n) + extra.size()) << "calls went on after the look-up";
      EXPECT_EQ(calls[static_cast<size_t>(n - 1)].op, MemoryFile::Op::check);
      for (size_t i = 0; i < extra.size(); ++i) EXPECT_EQ(calls[static_cast<size_t>(n) + i].op, extra[i]);
      const std::vector<uint8_t> expected =
          c.change == FileChange::resized ? std::vector<uint8_t>{} : afterCallsBefore(*image_, cleanCalls, n);
      EXPECT_EQ(byteDifferences(expected, run.file.bytes()), "");
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_EQ(during, clean_->file.writes());
}

// The same on a real file: after a failure the bytes on disk are the image
// with exactly the writes made before the failing one.
TEST_F(FaultInjection, OnDiskTheFileHoldsTheWritesMadeBeforeTheFailure) {
  const std::vector<MemoryFile::Call>& cleanCalls = clean_->file.calls();
  const int32_t refAt = fieldFileOffset({unitsSection, editedUnit, wsaFileRef});
  int refWrite = 0, firstWrite = 0;
  for (size_t i = 0; i < cleanCalls.size(); ++i) {
    if (cleanCalls[i].op != MemoryFile::Op::write) continue;
    if (firstWrite == 0) firstWrite = static_cast<int>(i) + 1;
    if (cleanCalls[i].offset == refAt) refWrite = static_cast<int>(i) + 1;
  }
  ASSERT_NE(refWrite, 0);
  const int last = static_cast<int>(cleanCalls.size());
  // No failure, the first write, the reference's write, the sync after it
  // and the look-up after that, the close.
  for (int n : {0, firstWrite, refWrite, refWrite + 1, refWrite + 2, last}) {
    SCOPED_TRACE("call " + std::to_string(n) + " fails");
    ProgramSession session;
    const int directory = ::open(session.directory().path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    PosixFileOpener disk(directory);
    const MemoryFile::Op op = n > 0 ? cleanCalls[static_cast<size_t>(n - 1)].op : MemoryFile::Op::read;
    FaultyFileOpener faulty(disk, n, errorFor(op));
    const int status = session.run(editingSession(), faulty);
    ::close(directory);

    const std::vector<uint8_t> expected = afterCallsBefore(*image_, cleanCalls, n > 0 ? n : last + 1);
    EXPECT_EQ(byteDifferences(expected, session.fileBytes()), "");
    const bool inside = n > 0 && insideAWrite(cleanCalls, n);
    EXPECT_EQ(faulty.callCount(), n > 0 ? n + (inside ? 2 : 0) : last) << "the real file saw other calls";
    if (n == 0) {
      EXPECT_EQ(status, exitDone);
    } else {
      EXPECT_EQ(status, exitFailed);
      EXPECT_EQ(session.errorText().rfind("tabulith: " + reportedOperation(op) + " failed", 0), 0u)
          << session.errorText();
    }
  }
}

}  // namespace
}  // namespace tabulith
