// A failure at every file call of the commands. apply (one patch, two
// patches, reversed), set and import are run once without a fault to count
// their calls on a real file, then once for every call with that call
// failing: each faulted run must end with status 2, a report naming the
// file, and the file exactly as it was before, whichever call failed (a
// read, the write, its sync, the close). The commands that only read (dump,
// diff, get, check, the dry runs) print nothing then. Where putting the old
// bytes back fails as well, the report
// says which bytes may hold part of the changes.

#include <gtest/gtest.h>

#include <fcntl.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/change_commit.h"
#include "demo_target.h"
#include "support/command_run.h"
#include "support/faulty_file.h"
#include "support/memory_file.h"
#include "support/modded_demo.h"
#include "support/program_session.h"
#include "support/temp_dir.h"
#include "target/posix_file.h"

namespace tabulith {
namespace {

class CommandFaults : public ::testing::Test {
 protected:
  CommandFaults() {
    writeBytes(dir_.file("ORIG.EXE"), original_);
    writeBytes(dir_.file("MOD.EXE"), modded_);
    InDirectory inside(dir_.path());
    patch_ = runTabulith({"diff", "ORIG.EXE", "MOD.EXE", "--format", "json"}).out;
    // The same changes in two patches, one change in both.
    const nlohmann::json patch = nlohmann::json::parse(patch_);
    for (const auto& [name, first, last] : {std::tuple{"a.json", 0, 7}, std::tuple{"b.json", 6, 12}}) {
      nlohmann::json part = {{"tabulith-patch", 1}, {"changes", nlohmann::json::array()}};
      for (int i = first; i < last; ++i) part["changes"].push_back(patch["changes"][static_cast<size_t>(i)]);
      writeText(dir_.file(name), part.dump());
    }
  }

  // Runs `args` in the directory on a fresh copy of `start` (ORIG.EXE's
  // bytes unless given) as FRESH.EXE, with call `failingCall` (0: none) on
  // the files of `access` failing.
  CommandResult runFaulted(const std::vector<std::string>& args, TargetAccess access, int failingCall, int& calls,
                           std::vector<MemoryFile::Op>* kinds = nullptr, const std::vector<uint8_t>* start = nullptr,
                           std::vector<std::string>* names = nullptr) {
    writeBytes(dir_.file("FRESH.EXE"), start != nullptr ? *start : original_);
    InDirectory inside(dir_.path());
    PosixFileOpener writing;
    PosixFileOpener reading(AT_FDCWD, PosixFileOpener::Access::readOnly);
    FaultyFileOpener faulty(access == TargetAccess::write ? static_cast<FileOpener&>(writing) : reading, failingCall,
                            EIO);
    CommandFiles files{access == TargetAccess::read ? static_cast<FileOpener&>(faulty) : reading,
                       access == TargetAccess::write ? static_cast<FileOpener&>(faulty) : writing};
    const CommandResult result = runTabulith(args, files, patch_);
    calls = faulty.callCount();
    if (kinds != nullptr) *kinds = faulty.callKinds();
    if (names != nullptr) *names = faulty.callFiles();
    return result;
  }

  std::vector<uint8_t> fresh() const { return readBytes(dir_.file("FRESH.EXE")); }

  // Every call of a writing command failing in turn, on a file that holds
  // `start` (ORIG.EXE's bytes unless given) and gets `written`.
  void everyCallFails(const std::vector<std::string>& args, const std::vector<uint8_t>& written,
                      const std::vector<uint8_t>* start = nullptr) {
    const std::vector<uint8_t>& before = start != nullptr ? *start : original_;
    int calls = 0;
    std::vector<MemoryFile::Op> kinds;
    const CommandResult clean = runFaulted(args, TargetAccess::write, 0, calls, &kinds, &before);
    ASSERT_EQ(clean.status, 0) << clean.err;
    ASSERT_EQ(byteDifferences(written, fresh()), "");
    ASSERT_EQ(std::count(kinds.begin(), kinds.end(), MemoryFile::Op::write), 1) << "one write for all changes";
    ASSERT_EQ(kinds.back(), MemoryFile::Op::close);
    for (int n = 1; n <= calls; ++n) {
      const MemoryFile::Op op = kinds[static_cast<size_t>(n - 1)];
      SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls) + " (" + opName(op) + ") fails");
      int faultedCalls = 0;
      const CommandResult run = runFaulted(args, TargetAccess::write, n, faultedCalls, nullptr, &before);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_NE(run.err.find(" of FRESH.EXE: Input/output error\n"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("tabulith: FRESH.EXE: nothing"), std::string::npos) << run.err;
      EXPECT_EQ(byteDifferences(before, fresh()), "") << run.err;
      if (::testing::Test::HasFailure()) break;
    }
  }

  TempDir dir_;
  const std::vector<uint8_t> original_ = DemoTarget().bytes();
  const std::vector<uint8_t> modded_ = moddedDemo().bytes();
  std::string patch_;
};

TEST_F(CommandFaults, AFailureAtAnyCallOfApplyLeavesTheFileAsItWas) {
  everyCallFails({"apply", "-", "-f", "FRESH.EXE"}, modded_);
}

TEST_F(CommandFaults, AFailureAtAnyCallOfAReversedApplyLeavesTheFileAsItWas) {
  everyCallFails({"apply", "--reverse", "-", "-f", "FRESH.EXE"}, original_, &modded_);
}

TEST_F(CommandFaults, AFailureAtAnyCallOfApplyWithTwoPatchesLeavesTheFileAsItWas) {
  everyCallFails({"apply", "a.json", "b.json", "-f", "FRESH.EXE"}, modded_);
  everyCallFails({"apply", "--reverse", "b.json", "a.json", "-f", "FRESH.EXE"}, original_, &modded_);
}

TEST_F(CommandFaults, AFailureAtAnyCallOfSetLeavesTheFileAsItWas) {
  everyCallFails({"set", "-f", "FRESH.EXE", "units", "2", "hit points", "200"}, patched(original_, 195956, {0xC8, 0}));
}

// The modded demo's Units table as a CSV dump, imported into a fresh copy:
// the mod's changes of the Units table, but for a sidebar command's second
// byte, which no cell holds (a choice is its first byte).
TEST_F(CommandFaults, AFailureAtAnyCallOfImportLeavesTheFileAsItWas) {
  {
    InDirectory inside(dir_.path());
    writeText(dir_.file("units.csv"),
              runTabulith({"dump", "-f", "MOD.EXE", "--format", "csv", "--section", "units"}).out);
  }
  std::vector<uint8_t> written = original_;
  for (const DemoEdit& edit : demoEdits()) {
    if (edit.offset < 195760 || edit.offset == 196247) continue;
    std::copy(edit.bytes.begin(), edit.bytes.end(), written.begin() + edit.offset);
  }
  everyCallFails({"import", "units.csv", "-f", "FRESH.EXE"}, written);
}

TEST_F(CommandFaults, AFailedReadPrintsNothingOfADumpOrADiff) {
  {
    InDirectory inside(dir_.path());
    writeText(dir_.file("units.csv"),
              runTabulith({"dump", "-f", "MOD.EXE", "--format", "csv", "--section", "units"}).out);
  }
  const std::vector<std::vector<std::string>> commands = {
      {"dump", "-f", "FRESH.EXE", "--format", "json"},
      {"diff", "FRESH.EXE", "MOD.EXE", "--format", "json"},
      {"get", "-f", "FRESH.EXE", "units", "0", "prerequisites"},
      {"get", "-f", "FRESH.EXE", "--value", "units", "0", "prerequisites"},
      {"apply", "-", "-f", "FRESH.EXE", "--dry-run"},
      {"import", "units.csv", "-f", "FRESH.EXE", "--dry-run"},
      {"check", "-f", "FRESH.EXE"},
      {"check", "-f", "FRESH.EXE", "--format", "json"},
      {"apply", "a.json", "b.json", "-f", "FRESH.EXE", "--dry-run"},
      {"diff", "MOD.EXE", "FRESH.EXE", "--format", "json", "--title", "T"},
  };
  for (const std::vector<std::string>& args : commands) {
    int calls = 0;
    std::vector<std::string> files;
    const CommandResult clean = runFaulted(args, TargetAccess::read, 0, calls, nullptr, nullptr, &files);
    ASSERT_LE(clean.status, 1) << clean.err;
    for (int n = 1; n <= calls; ++n) {
      // The report names the file that call was on (diff's OLD or NEW), once.
      const std::string& failing = files[static_cast<size_t>(n - 1)];
      SCOPED_TRACE(args[0] + ": call " + std::to_string(n) + " of " + std::to_string(calls) + " (on " + failing +
                   ") fails");
      int faultedCalls = 0;
      const CommandResult run = runFaulted(args, TargetAccess::read, n, faultedCalls);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err.rfind("tabulith: ", 0), 0u) << run.err;
      EXPECT_NE(run.err.find(" failed"), std::string::npos) << run.err;
      EXPECT_TRUE(run.err.ends_with(" of " + failing + ": Input/output error\n")) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_EQ(byteDifferences(original_, fresh()), "");
  }
}

// A stream whose every write fails, as standard output on /dev/full does.
class FullBuffer : public std::streambuf {
 protected:
  int overflow(int) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// The commit under every fault of its calls, and two at once: the status,
// every line of the report, and the file byte for byte. After the open and
// the whole read (calls 1 and 2), the commit's calls are: 3 lock, 4 name,
// 5 write, 6 sync, 7 name again, 8 unlock, 9 close; putting the old bytes
// back after a failure is a write and a sync more.
TEST(ChangeCommit, EachFaultEndsWithTheFileAndTheReportSayingTheSame) {
  const std::vector<uint8_t> image = DemoTarget().bytes();
  const FieldChange changes[] = {{{0, 0, 6}, {0x32, 0x00}, {0x3C, 0x00}}, {{1, 0, 6}, {0x14, 0x00}, {0x15, 0x00}}};
  const std::vector<uint8_t> written = patched(patched(image, 195776, {0x3C, 0x00}), 193946, {0x15, 0x00});
  const TargetPath path{"DUNE2.EXE", "DUNE2.EXE", std::nullopt};
  const std::string report = "the listing\n";
  struct Case {
    std::string fault;
    std::function<void(MemoryFile&, int opened)> plan;
    bool fullOutput;
    int status;
    std::string errors;
    std::vector<uint8_t> file;
  };
  auto at = [](int call, int error) {
    return [=](MemoryFile& file, int opened) { file.failAt(opened + call, error); };
  };
  const std::string nothingWritten = "tabulith: DUNE2.EXE: nothing written\n";
  const std::string putBack = "tabulith: DUNE2.EXE: nothing changed: the old bytes were written back\n";
  const Case cases[] = {
      {"none", [](MemoryFile&, int) {}, false, 0, "", written},
      {"the lock", at(3, ENOLCK), false, 2,
       "tabulith: lock failed at offset 193946 of DUNE2.EXE: No locks available\n" + nothingWritten, image},
      {"the name check", at(4, EIO), false, 2,
       "tabulith: name check failed of DUNE2.EXE: Input/output error\n" + nothingWritten, image},
      {"the name replaced before the write",
       [](MemoryFile& file, int opened) { file.changeAt(opened + 4, FileChange::replaced); }, false, 2,
       "tabulith: DUNE2.EXE was replaced by another program; nothing written\n", image},
      {"the write, nothing written", at(5, EIO), false, 2,
       "tabulith: write failed at offset 193946 of DUNE2.EXE: Input/output error\n" + nothingWritten, image},
      // No byte reached the file: there is nothing to put back, and no
      // word of putting anything back.
      {"a full disk, for the write and every one after it",
       [](MemoryFile& file, int) { file.failAlways(MemoryFile::Op::write, ENOSPC); }, false, 2,
       "tabulith: write failed at offset 193946 of DUNE2.EXE: No space left on device\n" + nothingWritten, image},
      {"a short write", [](MemoryFile& file, int opened) { file.shortWriteAt(opened + 5, 10, EFBIG); }, false, 2,
       "tabulith: write failed at offset 193946 of DUNE2.EXE: File too large (10 of 1832 bytes written)\n" + putBack,
       image},
      {"the sync", at(6, EIO), false, 2,
       "tabulith: flush failed at offset 193946 of DUNE2.EXE: Input/output error\n" + putBack, image},
      {"the name gone after the write",
       [](MemoryFile& file, int opened) {
         file.changeAt(opened + 7, FileChange::replaced);
         file.movedTo("/games/DUNE2.BAK");
       },
       false, 2,
       "tabulith: DUNE2.EXE was replaced by another program during a write\n"
       "tabulith: the write went to the file that had the name, now at /games/DUNE2.BAK; DUNE2.EXE was not "
       "written\n"
       "tabulith: that file: nothing changed: the old bytes were written back\n",
       image},
      {"the file deleted during the write",
       [](MemoryFile& file, int opened) { file.changeAt(opened + 7, FileChange::removed); }, false, 2,
       "tabulith: DUNE2.EXE was removed by another program during a write\n"
       "tabulith: the write went to the file that had the name, which no name reaches now; DUNE2.EXE was not "
       "written\n"
       "tabulith: that file: nothing changed: the old bytes were written back\n",
       image},
      {"the unlock", at(8, EINVAL), false, 2,
       "tabulith: unlock failed at offset 193946 of DUNE2.EXE: Invalid argument\n" + putBack, image},
      {"the close", at(9, EIO), false, 2, "tabulith: close failed of DUNE2.EXE: Input/output error\n" + putBack, image},
      {"a short write, and then the write back",
       [](MemoryFile& file, int opened) {
         file.shortWriteAt(opened + 5, 1000, ENOSPC);
         file.failAt(opened + 6, ENOSPC);
       },
       false, 2,
       "tabulith: write failed at offset 193946 of DUNE2.EXE: No space left on device (1000 of 1832 bytes "
       "written)\n"
       "tabulith: DUNE2.EXE: the old bytes could not be written back (write failed: No space left on device): "
       "offsets 193946 to 194945 hold the new bytes\n",
       patched(image, 193946, {0x15, 0x00})},
      {"the sync, and then the sync of the bytes written back",
       [](MemoryFile& file, int opened) {
         file.failAt(opened + 6, EIO);
         file.failAt(opened + 8, EIO);
       },
       false, 2,
       "tabulith: flush failed at offset 193946 of DUNE2.EXE: Input/output error\n"
       "tabulith: DUNE2.EXE: the old bytes were written back but not synced (flush failed: Input/output error): "
       "it reads as it was, but on the disk offsets 193946 to 195777 may hold the new bytes\n",
       image},
      // The close fails; the file opened again: 10 reads the span, 11 the
      // old bytes, 12 lock, 13 name, 14 the write back.
      {"the close, and then the write back",
       [](MemoryFile& file, int opened) {
         file.failAt(opened + 9, EIO);
         file.failAt(opened + 14, EIO);
       },
       false, 2,
       "tabulith: close failed of DUNE2.EXE: Input/output error\n"
       "tabulith: DUNE2.EXE: the old bytes could not be written back (write failed: Input/output error): offsets "
       "193946 to 195777 hold the changes\n",
       written},
      {"SIGINT during the write",
       [](MemoryFile& file, int opened) { file.beforeCall(opened + 5, [] { ::raise(SIGINT); }); }, false, 130,
       "tabulith: DUNE2.EXE: SIGINT came during the write: nothing changed: the old bytes were written back\n", image},
      // The write undone for the signal: 9 lock, 10 name, 11 its write.
      {"SIGINT during the write, and then the write undoing it",
       [](MemoryFile& file, int opened) {
         file.beforeCall(opened + 5, [] { ::raise(SIGINT); });
         file.failAt(opened + 11, EIO);
       },
       false, 2,
       "tabulith: DUNE2.EXE: SIGINT came during the write, and undoing it failed:\n"
       "tabulith: write failed at offset 193946 of DUNE2.EXE: Input/output error\n"
       "tabulith: DUNE2.EXE: offsets 193946 to 195777 hold the changes\n",
       written},
      {"SIGTERM during the sync",
       [](MemoryFile& file, int opened) { file.beforeCall(opened + 6, [] { ::raise(SIGTERM); }); }, false, 143,
       "tabulith: DUNE2.EXE: SIGTERM came during the write: nothing changed: the old bytes were written back\n", image},
      {"SIGHUP during the close",
       [](MemoryFile& file, int opened) { file.beforeCall(opened + 9, [] { ::raise(SIGHUP); }); }, false, 0,
       "tabulith: DUNE2.EXE: SIGHUP came after the changes were written: they stay\n", written},
      {"an output that cannot be written", [](MemoryFile&, int) {}, true, 0,
       "tabulith: warning: standard output could not be written; the changes are written to DUNE2.EXE\n", written},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    MemoryFile file(image);
    MemoryFileOpener opener(file);
    TargetFile target;
    ASSERT_FALSE(target.openTarget(opener, path.name));
    ASSERT_TRUE(target.readWholeFile(false));
    c.plan(file, file.callCount() - 2);
    std::ostringstream out, errors;
    FullBuffer full;
    std::ostream fullOut(&full);
    std::ostream& output = c.fullOutput ? fullOut : out;
    EXPECT_EQ(commitChanges(target, path, opener, changes, report, output, errors), c.status);
    EXPECT_EQ(errors.str(), c.errors);
    EXPECT_EQ(out.str(), c.status == 0 && !c.fullOutput ? report : "");
    EXPECT_EQ(byteDifferences(c.file, file.bytes()), "");
  }
}

}  // namespace
}  // namespace tabulith
