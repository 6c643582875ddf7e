#include "target/target_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/memory_file.h"
#include "support/scripted_console.h"
#include "support/temp_dir.h"
#include "target/posix_file.h"

namespace tabulith {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A temporary directory to hold DUNE2.EXE, opened through PosixFileOpener
// the way the program opens the current directory's file.
class RealFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dirFd_ = ::open(root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd_, 0) << std::strerror(errno);
  }
  void TearDown() override {
    if (dirFd_ >= 0) ::close(dirFd_);
  }

  fs::path root() const { return fs::path(dir_.path()); }
  fs::path targetPath() const { return root() / "DUNE2.EXE"; }
  void writeTarget(const Bytes& bytes, fs::perms perms = fs::perms(0644)) {
    std::ofstream out(targetPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    ASSERT_TRUE(out) << targetPath();
    fs::permissions(targetPath(), perms);
  }
  Bytes readTarget() const {
    std::ifstream in(targetPath(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool open(TargetFile& target, Console& console, const Text& name = targetFileName) {
    PosixFileOpener opener(dirFd_);
    return target.openTarget(console, opener, name);
  }

  TempDir dir_;
  int dirFd_ = -1;
};

TEST_F(RealFileTest, RefusedOpensWriteOneLineAtTheCursor) {
  struct Case {
    const char* what;
    Text name;
    std::function<void()> setUp;
    int column = 1, row = 3;
  };
  TargetFile holder;  // keeps the lock of the "locked" case
  ScriptedConsole holderConsole;
  const Case cases[] = {
      {"missing", targetFileName, [] {}},
      {"missing, at another cursor", targetFileName, [] {}, 7, 12},
      {"other name than the file's", "dune2.exe", [this] { writeTarget(Bytes(64, 1)); }},
      {"empty name", "", [this] { writeTarget(Bytes(64, 1)); }},
      {"a directory", targetFileName, [this] { fs::create_directory(targetPath()); }},
      {"read-only", targetFileName, [this] { writeTarget(Bytes(64, 1), fs::perms(0444)); }},
      {"owner-read only", targetFileName, [this] { writeTarget(Bytes(64, 1), fs::perms(0400)); }},
      {"no permissions", targetFileName, [this] { writeTarget(Bytes(64, 1), fs::perms(0)); }},
      {"locked by an earlier open", targetFileName,
       [&] {
         writeTarget(Bytes(64, 1));
         ASSERT_TRUE(open(holder, holderConsole));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (holder.isOpen()) holder.closeTarget();
    fs::remove_all(targetPath());
    c.setUp();
    const bool existed = fs::exists(fs::symlink_status(targetPath()));

    ScriptedConsole console;
    console.moveCursor(c.column, c.row);
    TargetFile target;
    EXPECT_FALSE(open(target, console, c.name));
    EXPECT_FALSE(target.isOpen());

    const std::string line = "Error opening \"" + c.name.str() + "\".";
    const VirtualScreen& screen = console.screen();
    const std::string expected =
        std::string(static_cast<size_t>(c.column - 1), ' ') + line + std::string(80 - line.size() - c.column + 1, ' ');
    EXPECT_EQ(screen.rowText(c.row), expected);
    EXPECT_EQ(screen.rowText(c.row - 1), std::string(80, ' '));
    EXPECT_EQ(screen.rowText(c.row + 1), std::string(80, ' '));
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.cursorRow(), c.row + 1);
    // The file is never created.
    EXPECT_EQ(fs::exists(fs::symlink_status(targetPath())), existed);
  }
  if (holder.isOpen()) holder.closeTarget();
}

TEST_F(RealFileTest, OpenSucceedsSilentlyAndTheLockEndsWithTheClose) {
  writeTarget(Bytes(64, 1));
  ScriptedConsole console;
  console.moveCursor(1, 3);
  TargetFile first;
  ASSERT_TRUE(open(first, console));
  EXPECT_TRUE(first.isOpen());
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(console.screen().rowText(row), std::string(80, ' ')) << row;
  EXPECT_EQ(console.screen().cursorColumn(), 1);
  EXPECT_EQ(console.screen().cursorRow(), 3);

  ScriptedConsole refusedConsole;
  TargetFile second;
  EXPECT_FALSE(open(second, refusedConsole));
  first.closeTarget();
  EXPECT_FALSE(first.isOpen());

  ScriptedConsole laterConsole;
  EXPECT_TRUE(open(second, laterConsole));
  TargetFile third;
  EXPECT_FALSE(open(third, laterConsole));
  second.closeTarget();
}

// The byte-level promises of TargetFile, held by both the real file and the
// in-memory one that other tests rely on.
enum class Backend { posix, memory };

class TargetFileTest : public RealFileTest, public ::testing::WithParamInterface<Backend> {
 protected:
  void TearDown() override {
    if (target_.isOpen()) target_.closeTarget();
    RealFileTest::TearDown();
  }
  void load(const Bytes& bytes) {
    if (target_.isOpen()) target_.closeTarget();
    if (GetParam() == Backend::memory) {
      memory_ = MemoryFile(bytes);
      openOnMemory(target_, memory_);
    } else {
      writeTarget(bytes);
      ScriptedConsole console;
      ASSERT_TRUE(open(target_, console));
    }
  }
  // The whole file as it stands, read past TargetFile.
  Bytes contents() const { return GetParam() == Backend::memory ? memory_.bytes() : readTarget(); }
  // Changes one byte of the file past TargetFile.
  void poke(int32_t offset, uint8_t value) {
    if (GetParam() == Backend::memory) {
      memory_.bytes().at(static_cast<size_t>(offset)) = value;
      return;
    }
    std::fstream file(targetPath(), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(offset);
    file.put(static_cast<char>(value));
  }

  MemoryFile memory_;
  TargetFile target_;
};

TEST_P(TargetFileTest, ReadsAtAndPastTheEndGiveZero) {
  load({1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(target_.readByteAt(0), 1);
  EXPECT_EQ(target_.readByteAt(7), 8);
  EXPECT_EQ(target_.readByteAt(8), 0);
  EXPECT_EQ(target_.readByteAt(9), 0);
  EXPECT_EQ(target_.readByteAt(1000000), 0);
  EXPECT_EQ(target_.readRefAt(6).b, (std::array<uint8_t, 4>{0, 0, 8, 7}));
  EXPECT_EQ(target_.readRefAt(8).b, (std::array<uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(target_.readZString(8).str(), "");
  EXPECT_EQ(target_.targetSize(), 8);
}

TEST_P(TargetFileTest, ReadZString) {
  struct Case {
    const char* what;
    std::string file;  // the whole file
    int32_t offset;
    std::string expected;
  };
  const Case cases[] = {
      {"at a 0 byte", std::string("AB\0CD", 5), 2, ""},
      {"17 characters and a 0", "x" + std::string("ABCDEFGHIJKLMNOPQ\0tail", 22), 1, "ABCDEFGHIJKLMNOPQ"},
      {"18 characters and a 0", std::string("ABCDEFGHIJKLMNOPQR\0tail", 23), 0, "ABCDEFGHIJKLMNOPQR"},
      {"over 18 characters", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 2, "CDEFGHIJKLMNOPQRST"},
      {"a short text in the middle", std::string("..Sonic\0Tank", 12), 2, "Sonic"},
      {"bytes above 127", std::string("\xC9\xCD\xBB\0", 4), 0, "\xC9\xCD\xBB"},
      {"running off the end", "0123456789EDGE", 10, "EDGE"},
      {"the signature text", std::string("DUNE2.EXE\0", 10), 0, "DUNE2.EXE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(Bytes(c.file.begin(), c.file.end()));
    EXPECT_EQ(target_.readZString(c.offset).str(), c.expected);
  }
}

TEST_P(TargetFileTest, WriteWordAtStoresTheLow16BitsLowByteFirst) {
  struct Case {
    int32_t value;
    uint8_t low, high;
  };
  const Case cases[] = {{-1, 0xFF, 0xFF},     {-32768, 0x00, 0x80}, {300, 0x2C, 0x01},
                        {32767, 0xFF, 0x7F},  {32768, 0x00, 0x80},  {0, 0x00, 0x00},
                        {0x12345, 0x45, 0x23}, {-65536, 0x00, 0x00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    load(Bytes(16, 0xAA));
    target_.writeWordAt(7, c.value);
    Bytes expected(16, 0xAA);
    expected[7] = c.low;
    expected[8] = c.high;
    EXPECT_EQ(contents(), expected);
  }
}

TEST_P(TargetFileTest, ReferencesAndBytesInFileOrder) {
  Bytes bytes(48, 0xAA);
  const uint8_t stored[] = {0x10, 0x86, 0xEC, 0x32};
  std::copy(std::begin(stored), std::end(stored), bytes.begin() + 20);
  load(bytes);
  const Reference ref = target_.readRefAt(20);
  EXPECT_EQ(ref.b, (std::array<uint8_t, 4>{0x32, 0xEC, 0x86, 0x10}));

  target_.writeRefAt(ref, 33);
  target_.writeByteAt(47, 0x01);
  std::copy(std::begin(stored), std::end(stored), bytes.begin() + 33);
  bytes[47] = 0x01;
  EXPECT_EQ(contents(), bytes);
  EXPECT_TRUE(target_.readRefAt(33) == ref);
}

TEST_P(TargetFileTest, NothingIsCachedEitherWay) {
  load(Bytes(16, 0));
  EXPECT_EQ(target_.readByteAt(5), 0);
  target_.writeByteAt(5, 0x77);
  EXPECT_EQ(contents()[5], 0x77);  // on the file as soon as the call returns
  EXPECT_EQ(target_.readByteAt(5), 0x77);
  poke(6, 0x99);
  EXPECT_EQ(target_.readByteAt(6), 0x99);
  EXPECT_EQ(target_.readRefAt(5).b, (std::array<uint8_t, 4>{0, 0, 0x99, 0x77}));
}

TEST_P(TargetFileTest, TargetSizeIsTheFilesCurrentSize) {
  for (int32_t size : {0, 1, 4096}) {
    load(Bytes(static_cast<size_t>(size), 0));
    EXPECT_EQ(target_.targetSize(), size);
  }
  // A file that ends right after the nine letters of the signature still
  // reads the signature text there (the missing 0 reads as 0): only its size
  // tells it apart from one that holds the whole text.
  Bytes shortFile(static_cast<size_t>(signatureOffset) + 9, 0);
  const std::string_view letters = signatureText.view();
  std::copy(letters.begin(), letters.end(), shortFile.begin() + signatureOffset);
  load(shortFile);
  EXPECT_EQ(target_.targetSize(), signatureOffset + 9);
  EXPECT_TRUE(target_.readZString(signatureOffset) == signatureText);

  // A write past the end makes the file longer.
  load(Bytes(10, 1));
  target_.writeByteAt(13, 2);
  EXPECT_EQ(target_.targetSize(), 14);
  EXPECT_EQ(contents(), (Bytes{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 2}));
}

INSTANTIATE_TEST_SUITE_P(Backends, TargetFileTest, ::testing::Values(Backend::posix, Backend::memory),
                         [](const ::testing::TestParamInfo<Backend>& param) {
                           return param.param == Backend::posix ? "PosixFile" : "MemoryFile";
                         });

// What TargetFile does to the file, call by call, and how it fails.
class TargetFileCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_.bytes().assign(256, 0xAA);
    openOnMemory(target_, file_);
    file_.clearCalls();
  }

  MemoryFile file_;
  TargetFile target_;
};

TEST_F(TargetFileCallsTest, EachWriteIsOnePositionedWriteThenASync) {
  struct Case {
    const char* what;
    std::function<void(TargetFile&)> write;
    int64_t offset;
    Bytes bytes;
  };
  const Case cases[] = {
      {"writeByteAt", [](TargetFile& t) { t.writeByteAt(100, 0x7F); }, 100, {0x7F}},
      {"writeWordAt", [](TargetFile& t) { t.writeWordAt(101, 300); }, 101, {0x2C, 0x01}},
      {"writeRefAt", [](TargetFile& t) { t.writeRefAt(Reference{{0x32, 0xEC, 0x86, 0x10}}, 103); }, 103,
       {0x10, 0x86, 0xEC, 0x32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    file_.clearCalls();
    c.write(target_);
    ASSERT_EQ(file_.calls().size(), 2u);
    const MemoryFile::Call& write = file_.calls()[0];
    EXPECT_EQ(write.op, MemoryFile::Op::write);
    EXPECT_EQ(write.offset, c.offset);
    EXPECT_EQ(write.written, c.bytes);
    EXPECT_EQ(file_.calls()[1].op, MemoryFile::Op::sync);
  }
}

TEST_F(TargetFileCallsTest, ReadsNeitherWriteNorSync) {
  target_.readByteAt(3);
  target_.readRefAt(4);
  target_.readZString(8);
  target_.targetSize();
  EXPECT_EQ(file_.writes(), 0);
  EXPECT_EQ(file_.syncs(), 0);
}

// One display's reads joined into one: answered from the window while it
// lasts, never after it, and never once a write has been made.
TEST_F(TargetFileCallsTest, JoinedReadsLastOneDisplayAndEndAtAWrite) {
  for (int i = 0; i < 256; ++i) file_.bytes()[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  {
    auto joined = target_.joinReads(16, 64);
    ASSERT_EQ(file_.reads(), 1);
    EXPECT_EQ(target_.readByteAt(16), 16);
    EXPECT_EQ(target_.readRefAt(76), (Reference{{79, 78, 77, 76}}));  // the window's last four bytes
    EXPECT_EQ(file_.reads(), 1);
    EXPECT_EQ(target_.readRefAt(78), (Reference{{81, 80, 79, 78}}));  // reaches past it: read anew
    EXPECT_EQ(file_.reads(), 2);
    target_.writeByteAt(20, 0xEE);
    EXPECT_EQ(target_.readByteAt(20), 0xEE);
    EXPECT_EQ(file_.reads(), 3);
  }
  file_.bytes()[30] = 0x55;  // changed behind the program's back after the display
  {
    auto joined = target_.joinReads(16, 64);
  }
  EXPECT_EQ(target_.readByteAt(30), 0x55);
  EXPECT_EQ(file_.reads(), 5);
}

std::optional<FileFailure> failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FileFailure& failure) {
    return failure;
  }
  return std::nullopt;
}

TEST_F(TargetFileCallsTest, FailuresAfterTheOpenThrowWithOperationOffsetAndErrno) {
  using Op = MemoryFile::Op;
  struct Case {
    Op failing;
    int error;
    std::function<void(TargetFile&)> action;
    std::string operation;
    int64_t offset;
  };
  const Reference ref{{0x32, 0xEC, 0x86, 0x10}};
  const Case cases[] = {
      {Op::read, EIO, [](TargetFile& t) { t.readByteAt(123); }, "read", 123},
      {Op::read, EIO, [](TargetFile& t) { t.readRefAt(60); }, "read", 60},
      {Op::read, EBADF, [](TargetFile& t) { t.readZString(70); }, "read", 70},
      {Op::write, ENOSPC, [](TargetFile& t) { t.writeByteAt(80, 1); }, "write", 80},
      {Op::write, EROFS, [](TargetFile& t) { t.writeWordAt(90, 2); }, "write", 90},
      {Op::write, EFBIG, [&](TargetFile& t) { t.writeRefAt(ref, 100); }, "write", 100},
      {Op::sync, EIO, [](TargetFile& t) { t.writeByteAt(110, 3); }, "flush", 110},
      {Op::sync, EDQUOT, [&](TargetFile& t) { t.writeRefAt(ref, 120); }, "flush", 120},
      {Op::size, EOVERFLOW, [](TargetFile& t) { t.targetSize(); }, "size query", -1},
      {Op::close, EIO, [](TargetFile& t) { t.closeTarget(); }, "close", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation + " at " + std::to_string(c.offset));
    if (!target_.isOpen()) openOnMemory(target_, file_);
    const Bytes before = file_.bytes();
    file_.failNext(c.failing, c.error);

    const std::optional<FileFailure> failure = failureOf([&] { c.action(target_); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->operation, c.operation);
    EXPECT_EQ(failure->offset, c.offset);
    EXPECT_EQ(failure->error, c.error);

    const std::string report = failure->report();
    EXPECT_NE(report.find(c.operation), std::string::npos) << report;
    EXPECT_NE(report.find(std::strerror(c.error)), std::string::npos) << report;
    if (c.offset >= 0) {
      EXPECT_NE(report.find(std::to_string(c.offset)), std::string::npos) << report;
    } else {
      EXPECT_EQ(report.find("offset"), std::string::npos) << report;
    }
    if (c.failing == Op::write) {
      EXPECT_EQ(file_.bytes(), before) << "a failed write changed the file";
    }
  }
}

// Whichever call of writeRefAt fails, the field holds the old reference or
// the new one, never a mix.
TEST_F(TargetFileCallsTest, AFailedWriteLeavesNoHalfReference) {
  const Bytes oldBytes(256, 0xAA);
  const Reference ref{{0x32, 0xEC, 0x86, 0x10}};
  const Bytes newRef = {0x10, 0x86, 0xEC, 0x32};

  target_.writeRefAt(ref, 50);
  const size_t callsOfOneWrite = file_.calls().size();
  ASSERT_GE(callsOfOneWrite, 1u);

  for (size_t k = 1; k <= callsOfOneWrite; ++k) {
    SCOPED_TRACE("failing call " + std::to_string(k));
    file_.bytes() = oldBytes;
    file_.clearCalls();
    file_.failAt(file_.callCount() + static_cast<int>(k), EIO);
    EXPECT_TRUE(failureOf([&] { target_.writeRefAt(ref, 50); }).has_value());
    const Bytes field(file_.bytes().begin() + 50, file_.bytes().begin() + 54);
    const MemoryFile::Call& failed = file_.calls()[k - 1];
    if (failed.op == MemoryFile::Op::write) {
      EXPECT_EQ(file_.bytes(), oldBytes);
    } else {
      EXPECT_TRUE(field == Bytes(4, 0xAA) || field == newRef) << "half a reference written";
    }
  }
}

}  // namespace
}  // namespace tabulith
