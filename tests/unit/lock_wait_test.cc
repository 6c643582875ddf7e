// The bounded wait for a range lock: the retries against a clock of the
// test's own, the system's pauses (a blocked signal, a key), a real file
// that another open holds, and what TargetFile makes of a lock not taken.

#include "target/lock_wait.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "support/command_run.h"
#include "support/memory_file.h"
#include "support/temp_dir.h"
#include "target/lock_refusal.h"
#include "target/posix_file.h"
#include "target/target_file.h"

namespace tabulith {
namespace {

using std::chrono::milliseconds;

// A clock that moves only by the pauses; a pause ends the wait once
// `endAfter` pauses have been made (0: never).
class FakeWait : public LockWait {
 public:
  explicit FakeWait(milliseconds limit, int endAfter = 0) : LockWait(limit), endAfter_(endAfter) {}
  milliseconds now() override { return time_; }
  // The span is recorded and the clock moved before the verdict, so the pause that ends the wait
  // is itself in the list: with endAfter 2, the first call returns false and the second true,
  // leaving two entries.
  bool pause(milliseconds span) override {
    pauses.push_back(span);
    time_ += span;
    return endAfter_ != 0 && static_cast<int>(pauses.size()) >= endAfter_;
  }
  std::vector<milliseconds> pauses;

 private:
  // Starting away from zero shows whether a wait measures from its own first reading: one that
  // compared now() itself with a limit of 300 would give up before its first pause.
  milliseconds time_{1000};
  int endAfter_;
};

std::vector<milliseconds> spans(std::initializer_list<int> values) {
  std::vector<milliseconds> result;
  // The constructor of milliseconds from a number is explicit, so emplace_back is needed here;
  // push_back(value) would not compile.
  for (int value : values) result.emplace_back(value);
  return result;
}

TEST(LockWait, TriesAgainAfterLongerPausesUntilTheLimitOrSomethingEndsIt) {
  struct Case {
    const char* what;
    int heldFor;  // tries that find the lock held (-1: all)
    // What a try returns once the lock is no longer held: 0 means it was taken, another value must
    // end the wait at once.
    int otherError;
    int limit;
    int endAfter;
    int result;
    std::vector<milliseconds> pauses;
  };
  // Pauses double from 5 and stay at 50, and the last is cut to what is left of the limit. With
  // 300, the pauses 5, 10, 20, 40 and four of 50 make 275, so the ninth is 25, and a tenth try
  // follows it before EAGAIN is returned.
  const Case cases[] = {
      {"free at once", 0, 0, 3000, 0, 0, {}},
      {"free after three tries", 3, 0, 3000, 0, 0, spans({5, 10, 20})},
      {"held through the limit", -1, 0, 300, 0, EAGAIN, spans({5, 10, 20, 40, 50, 50, 50, 50, 25})},
      {"a limit of nothing tries once", -1, 0, 0, 0, EAGAIN, {}},
      {"ended by the second pause", -1, 0, 3000, 2, EINTR, spans({5, 10})},
      {"another error is the result", 1, EIO, 3000, 0, EIO, spans({5})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeWait wait{milliseconds(c.limit), c.endAfter};
    int tries = 0;
    const int result = waitForLock(wait, [&] {
      ++tries;
      // With heldFor 3, tries 1 to 3 find the lock held and the fourth returns otherError, which
      // gives three pauses and four tries.
      if (c.heldFor < 0 || tries <= c.heldFor) return EAGAIN;
      return c.otherError;
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(wait.pauses, c.pauses);
    // A try after each pause, but none after the one that ends the wait.
    EXPECT_EQ(tries, static_cast<int>(c.pauses.size()) + (c.result == EINTR ? 0 : 1));
  }
}

// Blocks SIGINT for the test's thread, and takes a pending one at the end.
class BlockedInterrupt {
 public:
  // The old mask is kept in previous_ so that the destructor can put back exactly what the thread
  // had, even if SIGINT was blocked before.
  BlockedInterrupt() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~BlockedInterrupt() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    const timespec none{0, 0};
    // With a zero timeout each call takes a pending SIGINT or fails at once. This must come before
    // the mask is restored: a signal still pending would be delivered on unblocking, and its
    // default action ends the whole test program.
    while (::sigtimedwait(&set, nullptr, &none) > 0) {
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  static bool pending() {
    sigset_t set;
    // sigpending only looks and leaves the signal in place, so asking does not change what the
    // destructor finds.
    return ::sigpending(&set) == 0 && sigismember(&set, SIGINT) == 1;
  }

 private:
  sigset_t previous_;
};

TEST(SystemLockWait, ABlockedSignalEndsThePauseAndStaysPending) {
  // Must stand before the raise, or SIGINT would be delivered at once instead of staying pending.
  BlockedInterrupt blocked;
  SystemLockWait wait;
  ::raise(SIGINT);
  const milliseconds before = wait.now();
  // The signal is already pending when the pause begins, so the pause has to notice one that came
  // earlier, not only one that arrives while it sleeps.
  EXPECT_TRUE(wait.pause(milliseconds(60000)));
  EXPECT_LT(wait.now() - before, milliseconds(30000));
  EXPECT_TRUE(BlockedInterrupt::pending());
}

TEST(SystemLockWait, APauseWithNothingComingLastsItsSpan) {
  BlockedInterrupt blocked;  // a blocked signal that does not come
  SystemLockWait wait;
  const milliseconds before = wait.now();
  EXPECT_FALSE(wait.pause(milliseconds(20)));
  EXPECT_GE(wait.now() - before, milliseconds(19));
}

TEST(SystemLockWait, InputEndsThePauseAndIsLeftToBeRead) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // The pipe's read end plays the keyboard. While the pipe is empty and its write end open,
  // nothing is ready to read, so the first pause runs its full span; one byte then ends the
  // second.
  SystemLockWait wait(defaultLockWaitLimit, ends[0]);
  EXPECT_FALSE(wait.pause(milliseconds(10)));
  ASSERT_EQ(::write(ends[1], "\x1b", 1), 1);
  EXPECT_TRUE(wait.pause(milliseconds(60000)));
  char key = 0;
  // Had the pause consumed the byte, this read would block, since the write end is still open.
  EXPECT_EQ(::read(ends[0], &key, 1), 1);
  EXPECT_EQ(key, '\x1b');
  ::close(ends[0]);
  ::close(ends[1]);
}

// Another open of the file holds a process lock (as lockf(3) takes one).
class ForeignLock : public ::testing::Test {
 protected:
  ForeignLock() { writeBytes(path_, std::vector<uint8_t>(64, 1)); }
  ~ForeignLock() override {
    if (holder_ >= 0) ::close(holder_);
  }
  // A read lock needs a descriptor open for reading and a write lock one open for writing, hence
  // the two modes. Process locks never conflict within one process, so the refusals below rely on
  // the opener's locks belonging to its open file instead. Closing any descriptor of this file in
  // the process would also drop the lock early.
  void hold(short type) {
    holder_ = ::open(path_.c_str(), type == F_RDLCK ? O_RDONLY : O_RDWR);
    ASSERT_GE(holder_, 0);
    // Zeroed start and length, with SEEK_SET, cover the file from its first byte to its end,
    // however long it is.
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(holder_, F_SETLK, &range), 0);
  }
  void letGo() {
    ::close(holder_);
    // Marks the descriptor as closed, so the destructor does not close a number that may by then
    // belong to another file.
    holder_ = -1;
  }

  // Declared before path_, whose initializer calls it; members are built in this order.
  TempDir dir_;
  const std::string path_ = dir_.file("DUNE2.EXE");
  int holder_ = -1;
};

TEST_F(ForeignLock, AWriterGivesUpAtTheLimitAndNamesTheHolder) {
  hold(F_RDLCK);
  FakeWait wait(milliseconds(200));
  PosixFileOpener opener(AT_FDCWD, PosixFileOpener::Access::readWrite, wait);
  OpenResult opened = opener.open(Text(std::string_view(path_)));
  ASSERT_TRUE(opened.file);
  EXPECT_EQ(opened.file->lockRange(RangeLock::write, 3, 2), EAGAIN);
  EXPECT_FALSE(wait.pauses.empty());
  milliseconds paused{0};
  for (milliseconds span : wait.pauses) paused += span;
  // The pauses add up to the limit exactly: 5, 10, 20, 40, 50 and 50 make 175, and the last is cut
  // to 25.
  EXPECT_EQ(paused, milliseconds(200));
  const std::optional<LockHolder> holder = opened.file->rangeLockHolder(RangeLock::write, 3, 2);
  ASSERT_TRUE(holder.has_value());
  // The holder is this very process, because the fixture took the lock through its own descriptor.
  EXPECT_EQ(holder->pid, ::getpid());
  EXPECT_FALSE(holder->name.empty());
  // A read lock shares the range with the holder's.
  EXPECT_EQ(opened.file->lockRange(RangeLock::read, 0, 0), 0);
  EXPECT_EQ(opened.file->lockRange(RangeLock::none, 0, 0), 0);
  letGo();
  EXPECT_EQ(opened.file->rangeLockHolder(RangeLock::write, 3, 2), std::nullopt);
  EXPECT_EQ(opened.file->lockRange(RangeLock::write, 3, 2), 0);
}

TEST_F(ForeignLock, AReaderGivesUpOnAWriteLockAndNothingIsRead) {
  hold(F_WRLCK);
  FakeWait wait(milliseconds(100));
  PosixFileOpener opener(AT_FDCWD, PosixFileOpener::Access::readOnly, wait);
  TargetFile target;
  ASSERT_FALSE(target.openTarget(opener, Text(std::string_view(path_))));
  EXPECT_EQ(target.readWholeFile(true), FileResult(FileOutcome::locked));
  // A refused lock is an outcome of that one call and not a failure of the target, so the same
  // target can read once the lock is gone.
  EXPECT_FALSE(target.failed());
  EXPECT_EQ(target.lockRefusal().limit, milliseconds(100));
  ASSERT_TRUE(target.lockRefusal().holder.has_value());
  EXPECT_EQ(target.lockRefusal().holder->pid, ::getpid());
  letGo();
  EXPECT_EQ(target.readWholeFile(true), FileResult(FileOutcome::done));
  EXPECT_EQ(target.readByteAt(5), 1);
}

// TargetFile on a file whose range lock is refused: no failure, nothing
// written, and the file goes on.
TEST(LockRefusedWrite, WritesNothingKeepsTheFileAndSaysWhoHeldIt) {
  struct Case {
    int error;
    FileOutcome outcome;
    bool ended;
  };
  // EAGAIN means the limit ran out, EINTR that something ended the wait; the target keeps them
  // apart both in the outcome and in the refusal's ended flag.
  for (const Case& c : {Case{EAGAIN, FileOutcome::locked, false}, Case{EINTR, FileOutcome::interrupted, true}}) {
    SCOPED_TRACE(c.error);
    MemoryFile file(std::vector<uint8_t>(32, 0xAA));
    file.lockHeldBy(LockHolder{77, "other"});
    MemoryFileOpener opener(file);
    TargetFile target;
    ASSERT_FALSE(target.openTarget(opener, "DUNE2.EXE"));
    // Only the next lock fails: the first write below is refused, and the same write repeated goes
    // through.
    file.failNext(MemoryFile::Op::lock, c.error);
    const uint8_t word[] = {0x34, 0x12};
    const FileResult refused = target.writeBytesAt(4, word, 2);
    EXPECT_EQ(refused, FileResult(c.outcome));
    EXPECT_TRUE(refused.refusedForLock());
    EXPECT_FALSE(target.failed());
    EXPECT_EQ(file.writes(), 0);
    EXPECT_EQ(target.lockRefusal().ended, c.ended);
    EXPECT_EQ(target.lockRefusal().holder, (LockHolder{77, "other"}));
    EXPECT_EQ(target.writeBytesAt(4, word, 2), FileResult(FileOutcome::done));
    EXPECT_EQ(file.bytes()[4], 0x34);
    EXPECT_TRUE(target.closeTarget());
  }
}

TEST(LockRefusedWrite, AnyOtherLockErrorIsAFailure) {
  MemoryFile file(std::vector<uint8_t>(32, 0xAA));
  MemoryFileOpener opener(file);
  TargetFile target;
  ASSERT_FALSE(target.openTarget(opener, "DUNE2.EXE"));
  // ENOLCK is neither a held lock nor an ended wait, so the target goes into its failed state and
  // records which operation failed.
  file.failNext(MemoryFile::Op::lock, ENOLCK);
  EXPECT_EQ(target.writeByteAt(4, 1), FileResult(FileOutcome::failed));
  ASSERT_TRUE(target.failed());
  EXPECT_EQ(target.failure()->operation, FileOperation::lock);
}

TEST(LockRefusal, ReportNamesTheFileTheHolderAndTheWait) {
  struct Case {
    bool ended;
    int limit;
    int64_t pid;  // 0: no holder known
    const char* holderName;
    const char* name;
    bool writing;
    std::string report;
  };
  // Whole seconds are written as such, with 1 in the singular, and 250 stays in milliseconds; an
  // ended wait names no limit. Quotes and control bytes in names come out escaped, so a newline
  // shows as \x0A and cannot break the message's line.
  const Case cases[] = {
      {false, 3000, 42, "python3", "DUNE2.EXE", true,
       "tabulith: DUNE2.EXE is locked by another program (process 42, \"python3\"): gave up after 3 seconds; "
       "nothing written"},
      {false, 1000, 42, "", "mods/D\x1b.EXE", false,
       "tabulith: mods/D\\x1B.EXE is locked by another program (process 42): gave up after 1 second; nothing read"},
      {false, 250, 0, "", "DUNE2.EXE", true,
       "tabulith: DUNE2.EXE is locked by another program: gave up after 250 ms; nothing written"},
      {true, 3000, 7, "a\"b\n", "DUNE2.EXE", true,
       "tabulith: DUNE2.EXE is locked by another program (process 7, \"a\\\"b\\x0A\"): the wait was ended; nothing "
       "written"},
  };
  for (const Case& c : cases) {
    LockRefusal refusal{c.ended, milliseconds(c.limit), std::nullopt};
    // For pid 0 the holder stays empty, and the report then leaves out the whole bracket about the
    // process; an empty name leaves out only the name.
    if (c.pid != 0) refusal.holder = LockHolder{c.pid, c.holderName};
    EXPECT_EQ(refusal.report(c.name, c.writing), c.report);
  }
}

}  // namespace
}  // namespace tabulith
