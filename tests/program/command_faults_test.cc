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

#include <cerrno>
#include <algorithm>
#include <cstring>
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
  CommandResult runFaulted(const std::vector<std::string>& args, TargetAccess access, int failingCall,
                           int& calls, std::vector<MemoryFile::Op>* kinds = nullptr,
                           const std::vector<uint8_t>* start = nullptr) {
    writeBytes(dir_.file("FRESH.EXE"), start != nullptr ? *start : original_);
    InDirectory inside(dir_.path());
    PosixFileOpener writing;
    PosixFileOpener reading(AT_FDCWD, PosixFileOpener::Access::readOnly);
    FaultyFileOpener faulty(access == TargetAccess::write ? static_cast<FileOpener&>(writing) : reading,
                            failingCall, EIO);
    CommandFiles files{access == TargetAccess::read ? static_cast<FileOpener&>(faulty) : reading,
                       access == TargetAccess::write ? static_cast<FileOpener&>(faulty) : writing};
    const CommandResult result = runTabulith(args, files, patch_);
    calls = faulty.callCount();
    if (kinds != nullptr) *kinds = faulty.callKinds();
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
    const CommandResult clean = runFaulted(args, TargetAccess::read, 0, calls);
    ASSERT_LE(clean.status, 1) << clean.err;
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(args[0] + ": call " + std::to_string(n) + " of " + std::to_string(calls) + " fails");
      int faultedCalls = 0;
      const CommandResult run = runFaulted(args, TargetAccess::read, n, faultedCalls);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_NE(run.err.find(" failed"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(".EXE: Input/output error\n"), std::string::npos) << run.err;
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_EQ(byteDifferences(original_, fresh()), "");
  }
}

// Two failures: the write, then the write that puts the old bytes back.
TEST(ChangeCommit, WhenTheOldBytesCannotBePutBackTheReportSaysWhere) {
  const std::vector<uint8_t> image = DemoTarget().bytes();
  const FieldChange changes[] = {{{0, 0, 6}, {0x32, 0x00}, {0x3C, 0x00}}, {{1, 0, 6}, {0x14, 0x00}, {0x15, 0x00}}};
  const TargetPath path{"DUNE2.EXE", "DUNE2.EXE"};
  // After the open: call 1 reads the span, 2 looks the name up, 3 writes,
  // 4 syncs; after a failure the next three write the old span back
  // (look-up, write, sync).
  struct Case {
    std::vector<int> failing;
    std::string restoreFailure;  // empty: the old bytes go back
  };
  const Case cases[] = {{{3}, ""},
                        {{4}, ""},
                        {{3, 4}, "name check failed"},
                        {{3, 5}, "write failed"},
                        {{4, 7}, "flush failed"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("calls " + std::to_string(c.failing.front()) + " and " + std::to_string(c.failing.back()));
    MemoryFile file(image);
    MemoryFileOpener opener(file);
    TargetFile target;
    ASSERT_FALSE(target.openTarget(opener, path.name));
    const int opened = file.callCount();
    for (int call : c.failing) file.failAt(opened + call, EIO);
    std::ostringstream errors;
    EXPECT_FALSE(commitChanges(target, path, opener, changes, errors));
    EXPECT_EQ(errors.str().rfind("tabulith: ", 0), 0u);
    if (c.restoreFailure.empty()) {
      EXPECT_EQ(byteDifferences(image, file.bytes()), "");
      EXPECT_NE(errors.str().find("tabulith: DUNE2.EXE: nothing changed: the old bytes were written back\n"),
                std::string::npos)
          << errors.str();
    } else {
      EXPECT_NE(errors.str().find("the old bytes could not be written back (" + c.restoreFailure +
                                  ": Input/output error): offsets 193946 to 195777 may hold part of the changes"),
                std::string::npos)
          << errors.str();
    }
  }
}

}  // namespace
}  // namespace tabulith
