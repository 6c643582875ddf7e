// Readers and writers of one file, each in a process of its own as far as
// the range locks go (each open of the file holds its own): a command that
// reads waits for a write in progress and sees it whole; a command that
// writes waits for a read in progress. Whether a command waits is seen by
// the wait its openers are given, which counts its pauses: the test
// finishes the other side's work only once the command waits there, or
// once it has ended without waiting, which is then the fault.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo_target.h"
#include "support/command_run.h"
#include "support/program_session.h"
#include "support/temp_dir.h"
#include "target/lock_wait.h"
#include "target/posix_file.h"

namespace tabulith {
namespace {

constexpr int32_t hitPointsAt = 195776;  // Units record 0, 50 in the demo

// The system's wait, with a limit long enough for any test machine, that
// counts the pauses it makes.
class WatchedWait : public SystemLockWait {
 public:
  WatchedWait() : SystemLockWait(std::chrono::seconds(60)) {}
  bool pause(std::chrono::milliseconds span) override {
    ++pauses;
    return SystemLockWait::pause(span);
  }
  std::atomic<int> pauses = 0;
};

// Takes or lets go of an open file description lock, as another program's
// open of the file would.
void lockRange(int fd, short type, off_t start, off_t length) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = length;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &range), 0);
}

class RangeLocks : public ::testing::Test {
 protected:
  RangeLocks() { writeBytes(dir_.file("DUNE2.EXE"), original_); }

  // Runs `args` in the directory on a thread of its own; `done` is set when
  // it has ended.
  std::thread start(const std::vector<std::string>& args) {
    wait_.pauses = 0;
    return std::thread([this, args] {
      InDirectory inside(dir_.path());
      PosixFileOpener writing(AT_FDCWD, PosixFileOpener::Access::readWrite, wait_);
      PosixFileOpener reading(AT_FDCWD, PosixFileOpener::Access::readOnly, wait_);
      CommandFiles files{reading, writing};
      result_ = runTabulith(args, files);
      done_ = true;
    });
  }
  // Until the command waits for a lock, or has ended: true for the first.
  bool waits() {
    while (!done_) {
      if (wait_.pauses > 0) return true;
      std::this_thread::yield();
    }
    return false;
  }

  TempDir dir_;
  const std::vector<uint8_t> original_ = DemoTarget().bytes();
  CommandResult result_;
  std::atomic<bool> done_ = false;
  WatchedWait wait_;
};

// Another writer is half way through a change of Hit points (50 to 300: 2C
// written, 01 not yet), under its write lock: get, dump and diff wait, and
// then see 300, never 44.
TEST_F(RangeLocks, AReaderWaitsForAWriteInProgressAndSeesItWhole) {
  writeBytes(dir_.file("NEW.EXE"), patched(original_, hitPointsAt, {0x2C, 0x01}));
  struct Case {
    std::vector<std::string> args;
    std::string shows;  // in its output, once the write is whole
  };
  const Case cases[] = {
      {{"get", "units", "0", "hit points"}, "300\n"},
      {{"dump", "--format", "json", "--section", "units"}, "\"raw\": \"2c01\", \"text\": \"300\""},
      {{"diff", "NEW.EXE", "DUNE2.EXE"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    writeBytes(dir_.file("DUNE2.EXE"), original_);
    const int writer = ::open(dir_.file("DUNE2.EXE").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    lockRange(writer, F_WRLCK, hitPointsAt, 2);
    const uint8_t first = 0x2C, second = 0x01;
    ASSERT_EQ(::pwrite(writer, &first, 1, hitPointsAt), 1);
    done_ = false;
    std::thread reader = start(c.args);
    const bool waited = waits();
    ASSERT_EQ(::pwrite(writer, &second, 1, hitPointsAt + 1), 1);
    lockRange(writer, F_UNLCK, hitPointsAt, 2);
    reader.join();
    ::close(writer);
    EXPECT_TRUE(waited) << "the reader did not wait for the write";
    EXPECT_EQ(result_.status, 0) << result_.err;
    EXPECT_NE(result_.out.find(c.shows), std::string::npos);
    EXPECT_EQ(c.shows.empty(), result_.out.empty()) << "diff saw half the change";
  }
}

// Another reader is reading under its read lock: set and apply wait for it
// before they write, and then write.
TEST_F(RangeLocks, AWriterWaitsForAReadInProgress) {
  writeText(dir_.file("mod.json"),
            "{\"tabulith-patch\": 1, \"changes\": [{\"section\": \"Units\", \"record\": 0, \"field\": \"Hit points\", "
            "\"offset\": 195776, \"old\": \"3200\", \"new\": \"2c01\"}]}");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"set", "units", "0", "hit points", "300"}, {"apply", "mod.json"}}) {
    SCOPED_TRACE(args[0]);
    writeBytes(dir_.file("DUNE2.EXE"), original_);
    const int reader = ::open(dir_.file("DUNE2.EXE").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    lockRange(reader, F_RDLCK, 0, 0);
    done_ = false;
    std::thread writer = start(args);
    const bool waited = waits();
    EXPECT_EQ(byteDifferences(original_, readBytes(dir_.file("DUNE2.EXE"))), "") << "written under the read lock";
    lockRange(reader, F_UNLCK, 0, 0);
    writer.join();
    ::close(reader);
    EXPECT_TRUE(waited) << "the writer did not wait for the read";
    EXPECT_EQ(result_.status, 0) << result_.err;
    EXPECT_EQ(byteDifferences(patched(original_, hitPointsAt, {0x2C, 0x01}), readBytes(dir_.file("DUNE2.EXE"))), "");
  }
}

// A process lock of this process's own, as lockf(3) takes one (another
// program's, as far as the commands' open file description locks go), held
// through a short wait: each command refuses, names the holder and changes
// nothing; the readers facing a write lock, the writers a read lock.
TEST_F(RangeLocks, EachCommandRefusesAForeignLockHeldThroughItsWait) {
  writeText(dir_.file("mod.json"),
            "{\"tabulith-patch\": 1, \"changes\": [{\"section\": \"Units\", \"record\": 0, \"field\": \"Hit points\", "
            "\"offset\": 195776, \"old\": \"3200\", \"new\": \"2c01\"}]}");
  writeBytes(dir_.file("NEW.EXE"), original_);
  std::string comm = readText("/proc/self/comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  struct Case {
    std::vector<std::string> args;
    bool writes;
    int status;
  };
  const Case cases[] = {
      {{"set", "units", "0", "hit points", "300"}, true, 1},
      {{"apply", "mod.json"}, true, 1},
      {{"import", "units.csv"}, true, 1},
      {{"get", "units", "0", "hit points"}, false, 1},
      {{"dump"}, false, 1},
      {{"diff", "NEW.EXE", "DUNE2.EXE"}, false, 2},
      {{"check"}, false, 2},
  };
  {
    InDirectory inside(dir_.path());
    CommandResult csv = runTabulith({"dump", "--format", "csv", "--section", "units"});
    ASSERT_EQ(csv.status, 0);
    const size_t hitPoints = csv.out.find(",50,", csv.out.find('\n'));
    ASSERT_NE(hitPoints, std::string::npos);
    writeText(dir_.file("units.csv"), csv.out.replace(hitPoints, 4, ",300,"));
  }
  SystemLockWait shortWait(std::chrono::milliseconds(100));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    writeBytes(dir_.file("DUNE2.EXE"), original_);
    const int holder = ::open(dir_.file("DUNE2.EXE").c_str(), (c.writes ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    struct flock range {};
    range.l_type = c.writes ? F_RDLCK : F_WRLCK;
    range.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(holder, F_SETLK, &range), 0);
    CommandResult result;
    {
      InDirectory inside(dir_.path());
      PosixFileOpener writing(AT_FDCWD, PosixFileOpener::Access::readWrite, shortWait);
      PosixFileOpener reading(AT_FDCWD, PosixFileOpener::Access::readOnly, shortWait);
      CommandFiles files{reading, writing};
      result = runTabulith(c.args, files);
    }
    ::close(holder);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, "tabulith: DUNE2.EXE is locked by another program (process " + std::to_string(::getpid()) +
                              ", \"" + comm + "\"): gave up after 100 ms; " +
                              (c.writes ? "nothing written" : "nothing read") + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(byteDifferences(original_, readBytes(dir_.file("DUNE2.EXE"))), "");
  }
}

}  // namespace
}  // namespace tabulith
