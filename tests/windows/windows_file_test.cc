// The Windows file layer keeps the promises of the POSIX one: the editor's
// exclusive hold, readers beside it, range locks with bounded waits, the
// name looked up around each write, and a failed write rolled back.

#include "target/windows_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/windows_utf16.h"
#include "support/faulty_file.h"
#include "target/target_file.h"

namespace tabulith {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// A directory of its own under the system's temporary folder, removed with
// everything in it when the test ends. Names in it are UTF-8.
class Scratch {
 public:
  Scratch() {
    // The process id keeps test programs that run at the same time apart, and the counter keeps
    // apart the directories made within one of them. In process 4242 the first two are
    // tabulith-windows-4242-0 and tabulith-windows-4242-1. The counter is atomic, so two threads
    // never get the same number.
    static std::atomic<int> serial{0};
    dir_ = fs::temp_directory_path() /
           ("tabulith-windows-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(serial++));
    fs::create_directories(dir_);
  }
  ~Scratch() {
    // With an error code remove_all reports a failure instead of throwing, which a destructor must
    // not do. Files that a test declares after its Scratch are destroyed before it, so the
    // directory goes last.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // A copy would name the same directory, and the first of the two to be destroyed would remove it
  // from under the other.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::string path(const std::string& name) const {
    // The bytes pass through char8_t strings in both directions, which makes fs::path read and
    // give them as UTF-8. With plain char strings Windows would use the system's code page, and
    // the names outside ASCII would change.
    const std::u8string full = (dir_ / fs::path(std::u8string(name.begin(), name.end()))).u8string();
    return std::string(full.begin(), full.end());
  }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    // Truncation lets a test write the same name again and start from known bytes. The stream
    // closes when the function returns, so the caller can open the file at once.
    std::ofstream out(fs::path(toUtf16(path(name))), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path(name);
  }

 private:
  fs::path dir_;
};

std::vector<uint8_t> bytesOf(const std::string& path) {
  // A file that cannot be opened gives an empty vector, so a comparison with the expected bytes
  // fails instead of passing by chance.
  std::ifstream in(fs::path(toUtf16(path)), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> counting(size_t count) {
  std::vector<uint8_t> bytes(count);
  // Modulo 256 the values run 1, 8, 15 and so on: byte 36 is 253 and byte 37 is 4. As 7 is odd, no
  // value comes twice within 256 bytes, so a read or write at a slightly wrong offset shows.
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

bool renameFile(const std::string& from, const std::string& to) {
  // An existing file at the new name is replaced. False means that nothing was moved, which only
  // some of the callers check.
  return ::MoveFileExW(toUtf16(from).c_str(), toUtf16(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// The waits live as long as the test program: the files keep them.
LockWait& waitOf(milliseconds limit) {
  // The vector holds pointers, so when it grows the pointers move but the waits stay put, and the
  // references given out before remain valid. Nothing guards the vector: openFile must not run on
  // two threads at once.
  static std::vector<std::unique_ptr<SystemLockWait>> waits;
  waits.push_back(std::make_unique<SystemLockWait>(limit));
  return *waits.back();
}

OpenResult openFile(const std::string& path, WindowsFileOpener::Access access = WindowsFileOpener::Access::readWrite,
                    milliseconds lockWait = defaultLockWaitLimit) {
  // The opener itself is gone when this function returns; the wait it was given lives on in
  // waitOf, because the opened file still uses it for its range locks.
  WindowsFileOpener opener(access, waitOf(lockWait));
  return opener.open(Text(std::string_view(path)));
}

constexpr auto readOnly = WindowsFileOpener::Access::readOnly;

TEST(WindowsFileTest, ReadsAndWritesAtOffsetsWithoutTouchingOtherBytes) {
  Scratch scratch;
  const std::string path = scratch.write("DUNE2.EXE", counting(300));
  OpenResult opened = openFile(path);
  ASSERT_TRUE(opened.file) << opened.failure.report(Text(std::string_view(path)));
  FileIo& file = *opened.file;
  int64_t size = 0;
  EXPECT_EQ(file.size(size), 0);
  EXPECT_EQ(size, 300);

  uint8_t read[20] = {};
  size_t got = 0;
  EXPECT_EQ(file.readAt(100, read, sizeof read, got), 0);
  EXPECT_EQ(got, sizeof read);
  const std::vector<uint8_t> all = counting(300);
  EXPECT_EQ(std::vector<uint8_t>(read, read + 20), std::vector<uint8_t>(all.begin() + 100, all.begin() + 120));
  // Past the end: what is there, and then nothing.
  EXPECT_EQ(file.readAt(290, read, sizeof read, got), 0);
  // The file has 300 bytes, so from 290 only 10 of the 20 asked for are there. The status is still
  // 0: the end of the file shows in the count, not as an error.
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(file.readAt(400, read, sizeof read, got), 0);
  EXPECT_EQ(got, 0u);

  const uint8_t bytes[3] = {0xAA, 0xBB, 0xCC};
  size_t written = 0;
  EXPECT_EQ(file.writeAt(150, bytes, 3, written), 0);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(file.sync(), 0);
  EXPECT_EQ(file.close(), 0);
  // The whole file is compared, not just bytes 150 to 152, so a write that spilled over or changed
  // the length would fail here too.
  std::vector<uint8_t> expected = counting(300);
  expected[150] = 0xAA;
  expected[151] = 0xBB;
  expected[152] = 0xCC;
  EXPECT_EQ(bytesOf(path), expected);
}

TEST(WindowsFileTest, HoldsTheFileAgainstEverySecondWriterButLetsReadersIn) {
  Scratch scratch;
  const std::string path = scratch.write("DUNE2.EXE", counting(64));
  OpenResult editor = openFile(path);
  ASSERT_TRUE(editor.file);

  // The refusal has to work within one process as well, where a lock that belongs to the process
  // as a whole would let the second open through.
  OpenResult second = openFile(path);
  EXPECT_FALSE(second.file) << "a second writer, from this process too";
  EXPECT_EQ(second.failure.refusal, OpenRefusal::locked);
  EXPECT_NE(second.failure.report(Text("DUNE2.EXE")).find("it is locked by another program"), std::string::npos)
      << second.failure.report(Text("DUNE2.EXE"));

  OpenResult reader = openFile(path, readOnly);
  ASSERT_TRUE(reader.file) << "a reader beside the editor";
  uint8_t byte = 0;
  size_t got = 0;
  EXPECT_EQ(reader.file->readAt(5, &byte, 1, got), 0);
  EXPECT_EQ(byte, counting(64)[5]);

  // Another program that asks for write access is kept out as well.
  HANDLE other = ::CreateFileW(toUtf16(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  // This open shares both reading and writing with others, so what refuses it is the sharing of
  // the handles already open on the file.
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  // Should the open succeed after all, its handle must not stay, or it would disturb the checks
  // that follow.
  if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);

  EXPECT_EQ(editor.file->close(), 0);
  OpenResult after = openFile(path);
  EXPECT_TRUE(after.file) << "free again once the editor closes it, the reader still there";
}

TEST(WindowsFileTest, RefusesWhatIsNoFileToEdit) {
  Scratch scratch;
  scratch.write("READONLY.EXE", counting(8));
  // The attribute is taken off again at the end of the test, since DeleteFileW refuses a file that
  // has it and the scratch directory could not be cleared.
  ASSERT_TRUE(::SetFileAttributesW(toUtf16(scratch.path("READONLY.EXE")).c_str(), FILE_ATTRIBUTE_READONLY));
  fs::create_directories(fs::path(toUtf16(scratch.path("FOLDER"))));
  struct Case {
    const char* name;
    std::string path;
    WindowsFileOpener::Access access;
    bool opens;
    OpenRefusal refusal;
    // The file type bits as stat names them, expected only with notRegularFile; the other refusals
    // leave 0.
    unsigned fileType;
  };
  const Case cases[] = {
      {"missing", scratch.path("NONE.EXE"), WindowsFileOpener::Access::readWrite, false, OpenRefusal::missing, 0},
      {"missing folder", scratch.path("NONE/DUNE2.EXE"), WindowsFileOpener::Access::readWrite, false,
       OpenRefusal::missing, 0},
      {"read-only", scratch.path("READONLY.EXE"), WindowsFileOpener::Access::readWrite, false,
       OpenRefusal::noWritePermission, 0},
      {"read-only, only read", scratch.path("READONLY.EXE"), readOnly, true, OpenRefusal::otherError, 0},
      {"a folder", scratch.path("FOLDER"), WindowsFileOpener::Access::readWrite, false, OpenRefusal::notRegularFile,
       S_IFDIR},
      {"a folder, only read", scratch.path("FOLDER"), readOnly, false, OpenRefusal::notRegularFile, S_IFDIR},
      {"a device", "NUL", WindowsFileOpener::Access::readWrite, false, OpenRefusal::notRegularFile, S_IFCHR},
      {"empty", "", WindowsFileOpener::Access::readWrite, false, OpenRefusal::missing, 0},
  };
  for (const Case& c : cases) {
    OpenResult result = openFile(c.path, c.access);
    EXPECT_EQ(result.file != nullptr, c.opens) << c.name;
    // A file that opened has no failure to look at; the refusal in such a row only fills the
    // place.
    if (c.opens) continue;
    EXPECT_EQ(result.failure.refusal, c.refusal) << c.name;
    EXPECT_EQ(result.failure.fileType, c.fileType) << c.name;
  }
  ::SetFileAttributesW(toUtf16(scratch.path("READONLY.EXE")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFileTest, OpensNamesInUtf8AndSaysWhereTheFileIs) {
  Scratch scratch;
  // The name has two characters outside ASCII, which take two and three bytes in UTF-8, so a
  // conversion through a narrower character set would damage it.
  const std::string name = "D\u00fcne \u20ac.EXE";
  const std::string path = scratch.write(name, counting(16));
  OpenResult opened = openFile(path);
  ASSERT_TRUE(opened.file);
  const std::string now = opened.file->currentPath();
  EXPECT_NE(now.find(name), std::string::npos) << now;

  // Renamed and another file put at its name: the file's new name, or
  // nothing where the system does not tell (Wine keeps the old name), but
  // never the name that now reaches another file.
  ASSERT_TRUE(renameFile(path, scratch.path("moved.exe")));
  // The new file has the same name, size and bytes as the old one had, so only the identity of the
  // open file can tell the two apart.
  scratch.write(name, counting(16));
  const std::string moved = opened.file->currentPath();
  EXPECT_TRUE(moved.empty() || moved.find("moved.exe") != std::string::npos) << moved;
}

TEST(WindowsFileTest, TellsWhatBecameOfTheName) {
  Scratch scratch;
  const std::string path = scratch.write("DUNE2.EXE", counting(32));
  struct Case {
    const char* name;
    // A plain function pointer: the lambdas in the table capture nothing and get the directory and
    // the path as arguments.
    void (*change)(const Scratch&, const std::string&);
    FileChange expected;
  };
  const Case cases[] = {
      {"untouched", [](const Scratch&, const std::string&) {}, FileChange::none},
      {"renamed away", [](const Scratch& s, const std::string& p) { renameFile(p, s.path("away.exe")); },
       FileChange::removed},
      {"replaced by another file",
       [](const Scratch& s, const std::string& p) {
         renameFile(p, s.path("away.exe"));
         // The same 32 bytes again, so neither size nor content gives the swap away.
         s.write("DUNE2.EXE", counting(32));
       },
       FileChange::replaced},
  };
  for (const Case& c : cases) {
    // The case before may have left nothing at this name, so each one starts by writing the file
    // anew.
    scratch.write("DUNE2.EXE", counting(32));
    OpenResult opened = openFile(path);
    ASSERT_TRUE(opened.file) << c.name;
    c.change(scratch, path);
    FileChange change = FileChange::none;
    EXPECT_EQ(opened.file->checkName(change), 0) << c.name;
    EXPECT_EQ(change, c.expected) << c.name;
    // Closed before away.exe is removed, so that the next case finds that name free. In the first
    // case there is no such file, hence the ignored error.
    opened.file->close();
    std::error_code ignored;
    fs::remove(fs::path(toUtf16(scratch.path("away.exe"))), ignored);
  }

  // A reader sees a writer lengthen the file; the writer's own growth is
  // no change to it.
  OpenResult reader = openFile(path, readOnly);
  OpenResult writer = openFile(path);
  ASSERT_TRUE(reader.file && writer.file);
  const uint8_t tail[4] = {1, 2, 3, 4};
  size_t written = 0;
  // The file has 32 bytes, so a write at offset 32 appends and makes it 36 long. The reader opened
  // it at 32 and must report the difference; the writer must count its own four bytes as expected.
  ASSERT_EQ(writer.file->writeAt(32, tail, 4, written), 0);
  FileChange change = FileChange::none;
  EXPECT_EQ(writer.file->checkName(change), 0);
  EXPECT_EQ(change, FileChange::none);
  EXPECT_EQ(reader.file->checkName(change), 0);
  EXPECT_EQ(change, FileChange::resized);
}

TEST(WindowsFileTest, RangeLocksKeepReadersAndWritersApartForABoundedWait) {
  Scratch scratch;
  const std::string path = scratch.write("DUNE2.EXE", counting(100));
  OpenResult writer = openFile(path);
  OpenResult reader = openFile(path, readOnly, milliseconds(300));
  OpenResult reader2 = openFile(path, readOnly, milliseconds(300));
  ASSERT_TRUE(writer.file && reader.file && reader2.file);

  // Readers share.
  EXPECT_EQ(reader.file->lockRange(RangeLock::read, 0, 0), 0);
  // Offset 0 with length 0 stands for the whole file, as the conflicts with bytes 40 to 43 below
  // show.
  EXPECT_EQ(reader2.file->lockRange(RangeLock::read, 0, 0), 0);
  // Only the second reader lets go. The first keeps its lock, so that the writer below has
  // something to wait for.
  EXPECT_EQ(reader2.file->lockRange(RangeLock::none, 0, 0), 0);

  // A writer waits for a reader, and gives up after its wait.
  OpenResult waitingWriter = openFile(path, readOnly, milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  // This file is open for reading only, because `writer` has the one open for writing. A write
  // lock on a range can be asked for all the same, and EAGAIN is the answer once the 300 ms are
  // used up.
  EXPECT_EQ(waitingWriter.file->lockRange(RangeLock::write, 40, 4), EAGAIN);
  EXPECT_EQ(waitingWriter.file->lockWaitLimit(), milliseconds(300));
  // The wait counts whole milliseconds: a little less may have passed here.
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(250)) << "it waited";
  EXPECT_EQ(reader.file->lockRange(RangeLock::none, 0, 0), 0);
  EXPECT_EQ(writer.file->lockRange(RangeLock::write, 40, 4), 0) << "free once the reader lets go";

  // A reader over the whole file waits for the write lock, and gets the
  // range once the writer lets go within its wait.
  OpenResult patient = openFile(path, readOnly, milliseconds(20000));
  // The thread uses `writer` by reference, so it is joined before the test touches that file again
  // or ends.
  std::thread letGo([&writer] {
    std::this_thread::sleep_for(milliseconds(200));
    writer.file->lockRange(RangeLock::none, 40, 4);
  });
  const auto waited = std::chrono::steady_clock::now();
  EXPECT_EQ(patient.file->lockRange(RangeLock::read, 0, 0), 0);
  // The thread may begin its 200 ms before the clock is read here, so the bound is set lower, at
  // 150.
  EXPECT_GE(std::chrono::steady_clock::now() - waited, milliseconds(150));
  letGo.join();
  // Ranges that do not overlap do not wait.
  EXPECT_EQ(patient.file->lockRange(RangeLock::read, 0, 10), 0);
  // The read lock on bytes 0 to 9 has taken the place of the same file's lock on everything. Were
  // the old one still held, this write lock on bytes 50 to 59 would run into it.
  EXPECT_EQ(writer.file->lockRange(RangeLock::write, 50, 10), 0);
}

// The shared write path on this layer: one call of the kind asked for, found
// by a clean write of the same bytes first.
int callOf(const std::string& path, MemoryFile::Op op, int occurrence) {
  WindowsFileOpener windows;
  // The two zeros ask for no fault: this opener only records the kind of each call while the write
  // succeeds.
  FaultyFileOpener counting(windows, 0, 0);
  TargetFile target;
  EXPECT_FALSE(target.openTarget(counting, Text(std::string_view(path))));
  const uint8_t bytes[2] = {0x12, 0x34};
  EXPECT_TRUE(target.writeBytesAt(10, bytes, 2));
  target.closeTarget();
  int seen = 0;
  for (int i = 0; i < counting.callCount(); ++i) {
    // `seen` grows only on calls of the wanted kind, because && stops before it on the others.
    // Calls are numbered from 1 and the list from 0, so a match at index 4 is call 5.
    if (counting.callKinds()[static_cast<size_t>(i)] == op && ++seen == occurrence) return i + 1;
  }
  // There were fewer such calls than asked for; the caller's check for a number above 0 stops the
  // test there.
  return -1;
}

TEST(WindowsFileTest, AFailedWriteIsPutBack) {
  Scratch scratch;
  const std::string path = scratch.path("DUNE2.EXE");
  const std::string away = scratch.path("elsewhere.exe");
  const uint8_t bytes[2] = {0x12, 0x34};
  struct Case {
    const char* name;
    MemoryFile::Op op;
    int occurrence;
    int error;
    // Such a case has error 0, as no call fails in it: the write must find out for itself that the
    // name has changed.
    bool moveAway;  // before the call, another program renames the file and puts another in its place
  };
  const Case cases[] = {
      {"the sync fails", MemoryFile::Op::sync, 1, ENOSPC, false},
      {"the write fails", MemoryFile::Op::write, 1, EIO, false},
      {"the name names another file after the write", MemoryFile::Op::check, 2, 0, true},
  };
  for (const Case& c : cases) {
    scratch.write("DUNE2.EXE", counting(64));
    const int call = callOf(path, c.op, c.occurrence);
    ASSERT_GT(call, 0) << c.name;
    // callOf has really written its two bytes, so the file is put back before the run that counts.
    // The call number holds because both runs make the same calls up to the fault.
    scratch.write("DUNE2.EXE", counting(64));

    WindowsFileOpener windows;
    // Call 0 means no injected fault, which leaves the rename in the hook below as the only
    // disturbance.
    FaultyFileOpener faulty(windows, c.error != 0 ? call : 0, c.error);
    if (c.moveAway) {
      faulty.beforeCall(call, [&] {
        renameFile(path, away);
        scratch.write("DUNE2.EXE", counting(64));
      });
    }
    TargetFile target;
    ASSERT_FALSE(target.openTarget(faulty, Text(std::string_view(path)))) << c.name;
    EXPECT_FALSE(target.writeBytesAt(10, bytes, 2)) << c.name;
    ASSERT_TRUE(target.failure()) << c.name;
    const FileFailure& failure = *target.failure();
    EXPECT_TRUE(failure.fileAsItWas()) << c.name << ": " << failure.report("DUNE2.EXE");
    target.closeTarget();
    // The open file follows its rename, so the old bytes must be back in the file that now has the
    // other name. The file put in its place has the same content and would prove nothing.
    EXPECT_EQ(bytesOf(c.moveAway ? away : path), counting(64)) << c.name;
    if (c.moveAway) {
      EXPECT_EQ(failure.change, FileChange::replaced) << c.name;
      ASSERT_TRUE(failure.undo) << c.name;
      const std::string& nowAt = failure.undo->fileNowAt;
      // An empty path is accepted, since not every system can tell the new name of an open file.
      EXPECT_TRUE(nowAt.empty() || nowAt.find("elsewhere.exe") != std::string::npos) << nowAt;
    }
  }
}

}  // namespace
}  // namespace tabulith
