#include "target/target_file.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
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

#include "schema/field_values.h"
#include "schema/game_file.h"
#include "schema/reference.h"
#include "support/memory_file.h"
#include "support/scripted_console.h"
#include "support/temp_dir.h"
#include "target/lock_holder.h"
#include "target/posix_file.h"

namespace tabulith {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// What `action` on `target` left as its failure.
std::optional<FileFailure> failureOf(TargetFile& target, const std::function<void()>& action) {
  action();
  return target.failure();
}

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
  Bytes readTarget() const { return readFile(targetPath()); }
  // Nothing when it opened, else why not.
  std::optional<OpenFailure> open(TargetFile& target, const Text& name = targetFileName) {
    PosixFileOpener opener(dirFd_);
    return target.openTarget(opener, name);
  }
  static Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  TempDir dir_;
  int dirFd_ = -1;
};

const char* refusalName(OpenRefusal refusal) {
  switch (refusal) {
    case OpenRefusal::missing:
      return "missing";
    case OpenRefusal::notRegularFile:
      return "notRegularFile";
    case OpenRefusal::permissionDenied:
      return "permissionDenied";
    case OpenRefusal::readDenied:
      return "readDenied";
    case OpenRefusal::noWritePermission:
      return "noWritePermission";
    case OpenRefusal::readOnlyFileSystem:
      return "readOnlyFileSystem";
    case OpenRefusal::locked:
      return "locked";
    case OpenRefusal::otherError:
      return "otherError";
  }
  return "?";
}

// Runs `body` in a forked child and gives back the number it returned
// (0 to 255), or -1 when the child did not end by itself.
int inChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 255;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a child's open came to, as a number it can exit with.
constexpr int openedInChild = 100;
constexpr int childSetupFailed = 101;
int openOutcomeCode(FileOpener& opener, const Text& name) {
  TargetFile target;
  const std::optional<OpenFailure> failure = target.openTarget(opener, name);
  return failure ? static_cast<int>(failure->refusal) : openedInChild;
}
std::string outcomeName(int code) {
  if (code == openedInChild) return "opened";
  if (code >= 0 && code <= static_cast<int>(OpenRefusal::otherError)) {
    return refusalName(static_cast<OpenRefusal>(code));
  }
  return "child failed (" + std::to_string(code) + ")";
}

// Drops to the unprivileged user "nobody" (uid and gid 65534) for good.
bool becomeNobody() {
  constexpr uid_t nobody = 65534;
  return ::setgroups(0, nullptr) == 0 && ::setresgid(nobody, nobody, nobody) == 0 &&
         ::setresuid(nobody, nobody, nobody) == 0;
}

// Every refusal the opener can tell apart in a plain directory, with or
// without root: each gives its reason, opens nothing and creates nothing.
TEST_F(RealFileTest, RefusedOpensSayWhy) {
  struct Case {
    const char* what;
    Text name;
    std::function<void()> setUp;
    OpenRefusal refusal;
    unsigned fileType = 0;
  };
  TargetFile holder;  // keeps the lock of the "locked" case
  const Case cases[] = {
      {"missing", targetFileName, [] {}, OpenRefusal::missing},
      {"other name than the file's", "dune2.exe", [this] { writeTarget(Bytes(64, 1)); }, OpenRefusal::missing},
      {"empty name", "", [this] { writeTarget(Bytes(64, 1)); }, OpenRefusal::missing},
      {"a dangling symbolic link", targetFileName, [this] { fs::create_symlink(root() / "gone.exe", targetPath()); },
       OpenRefusal::missing},
      {"a directory", targetFileName, [this] { fs::create_directory(targetPath()); }, OpenRefusal::notRegularFile,
       S_IFDIR},
      {"a symbolic link to a directory", targetFileName,
       [this] {
         fs::create_directory(root() / "dir");
         fs::create_directory_symlink(root() / "dir", targetPath());
       },
       OpenRefusal::notRegularFile, S_IFDIR},
      // Opening a pipe for reading and writing would not even wait; a
      // device could do anything: neither is opened.
      {"a named pipe", targetFileName, [this] { ASSERT_EQ(::mkfifo(targetPath().c_str(), 0644), 0); },
       OpenRefusal::notRegularFile, S_IFIFO},
      {"a link to a character device", targetFileName, [this] { fs::create_symlink("/dev/null", targetPath()); },
       OpenRefusal::notRegularFile, S_IFCHR},
      {"a socket", targetFileName,
       [this] {
         const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = targetPath().string();
         ASSERT_LT(path.size(), sizeof address.sun_path);
         std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
         ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
         ::close(sock);
       },
       OpenRefusal::notRegularFile, S_IFSOCK},
      // For root too, who could write them anyway.
      {"read-only", targetFileName, [this] { writeTarget(Bytes(64, 1), fs::perms(0444)); },
       OpenRefusal::noWritePermission},
      {"owner-read only", targetFileName, [this] { writeTarget(Bytes(64, 1), fs::perms(0400)); },
       OpenRefusal::noWritePermission},
      {"no permissions", targetFileName, [this] { writeTarget(Bytes(64, 1), fs::perms(0)); },
       OpenRefusal::noWritePermission},
      {"locked by an earlier open", targetFileName,
       [&] {
         writeTarget(Bytes(64, 1));
         ASSERT_FALSE(open(holder));
       },
       OpenRefusal::locked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (holder.isOpen()) holder.closeTarget();
    fs::remove_all(targetPath());
    fs::remove_all(root() / "dir");
    c.setUp();
    const bool existed = fs::exists(fs::symlink_status(targetPath()));

    TargetFile target;
    const std::optional<OpenFailure> failure = open(target, c.name);
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(target.isOpen());
    EXPECT_STREQ(refusalName(failure->refusal), refusalName(c.refusal));
    EXPECT_EQ(failure->fileType, c.fileType);
    if (c.refusal == OpenRefusal::locked) {
      // The holder is this very process.
      ASSERT_TRUE(failure->holder.has_value());
      EXPECT_EQ(failure->holder->pid, ::getpid());
    } else {
      EXPECT_FALSE(failure->holder.has_value());
    }
    // The file is never created.
    EXPECT_EQ(fs::exists(fs::symlink_status(targetPath())), existed);
  }
  if (holder.isOpen()) holder.closeTarget();
}

// Permission denied needs a user the permission bits bind: as root the
// open runs in a child that has become "nobody".
TEST_F(RealFileTest, PermissionDeniedIsToldApartFromNoWriteBit) {
  const bool asRoot = ::geteuid() == 0;
  using Access = PosixFileOpener::Access;
  struct Case {
    const char* what;
    fs::perms file;
    fs::perms directory;
    Access access;
    std::optional<OpenRefusal> refusal;  // none: opened
    bool ownedByRoot = false;            // else by the user who opens it
  };
  const Case cases[] = {
      {"writable but not readable", fs::perms(0200), fs::perms(0755), Access::readWrite, OpenRefusal::permissionDenied},
      {"readable but not writable", fs::perms(0444), fs::perms(0755), Access::readWrite,
       OpenRefusal::noWritePermission},
      {"in a directory that may not be searched", fs::perms(0644), fs::perms(0600), Access::readWrite,
       OpenRefusal::permissionDenied},
      // A reader needs read permission alone, and is told so.
      {"writable but not readable, to read", fs::perms(0200), fs::perms(0755), Access::readOnly,
       OpenRefusal::readDenied},
      {"another user's mode 600, to read", fs::perms(0600), fs::perms(0755), Access::readOnly, OpenRefusal::readDenied,
       true},
      {"in a directory that may not be searched, to read", fs::perms(0644), fs::perms(0600), Access::readOnly,
       OpenRefusal::readDenied},
      {"readable but not writable, to read", fs::perms(0444), fs::perms(0755), Access::readOnly, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::permissions(root(), fs::perms(0755));
    fs::remove(targetPath());
    writeTarget(Bytes(64, 1), c.file);
    if (c.ownedByRoot && !asRoot) continue;  // no file of another user to be had
    if (asRoot && !c.ownedByRoot) {
      ASSERT_EQ(::chown(targetPath().c_str(), 65534, 65534), 0) << std::strerror(errno);
    }
    fs::permissions(root(), c.directory);
    constexpr int cannotDrop = 103;
    const int code = inChild([&] {
      if (asRoot && !becomeNobody()) return cannotDrop;
      const int directory = ::open(root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      PosixFileOpener opener(directory >= 0 ? directory : AT_FDCWD, c.access);
      return directory >= 0 ? openOutcomeCode(opener, targetFileName)
                            : openOutcomeCode(opener, Text(targetPath().string()));
    });
    if (code == cannotDrop) {
      fs::permissions(root(), fs::perms(0700));
      GTEST_SKIP() << "root here cannot become the user nobody (65534) to be denied";
    }
    EXPECT_EQ(outcomeName(code), c.refusal ? refusalName(*c.refusal) : "opened");
  }
  fs::permissions(root(), fs::perms(0700));
}

// Root may write any file, so one with any write bit at all opens for root:
// only a file with none is taken as marked read-only.
TEST_F(RealFileTest, RootOpensAFileWithAnyWriteBit) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: as another user these modes deny the open";
  for (unsigned mode : {0460u, 0602u, 0200u, 0020u, 0002u}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    fs::remove(targetPath());
    writeTarget(Bytes(64, 1), fs::perms(mode));
    ASSERT_EQ(::chown(targetPath().c_str(), 65534, 65534), 0);
    TargetFile target;
    EXPECT_FALSE(open(target));
    if (!target.isOpen()) continue;
    EXPECT_TRUE(target.writeByteAt(3, 7));
    target.closeTarget();
    EXPECT_EQ(readTarget()[3], 7);
  }
}

// A read-only mount refuses the open for what it is, before any mode or
// lock. Needs a mount of its own: in a child, in a mount namespace of its
// own, so nothing outlives the test.
TEST_F(RealFileTest, ReadOnlyFileSystemIsToldApart) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a read-only file system";
  const fs::path mountPoint = root() / "mnt";
  fs::create_directory(mountPoint);
  constexpr int noMount = 102;
  const int code = inChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tabulith-test", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0) {
      return noMount;
    }
    {
      std::ofstream out(mountPoint / "DUNE2.EXE", std::ios::binary);
      out << std::string(64, '\1');
      if (!out) return childSetupFailed;
    }
    if (::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return noMount;
    const int directory = ::open(mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return childSetupFailed;
    PosixFileOpener opener(directory);
    return openOutcomeCode(opener, targetFileName);
  });
  if (code == noMount) GTEST_SKIP() << "cannot mount a tmpfs here (no mount namespace or no tmpfs)";
  EXPECT_EQ(outcomeName(code), refusalName(OpenRefusal::readOnlyFileSystem));
}

// Another process holds the lock: the refusal names it and its command
// name, which comes from outside and is only shown escaped.
TEST_F(RealFileTest, ALockHeldByAnotherProcessNamesIt) {
  writeTarget(Bytes(64, 1));
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    ::prctl(PR_SET_NAME, "hold\x1b[2J\xe2\x80");
    PosixFileOpener opener(dirFd_);
    TargetFile target;
    const char answer = target.openTarget(opener, targetFileName) ? 'n' : 'y';
    if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
    char ignored;
    while (::read(release[0], &ignored, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y') << "the child could not lock the file";

  TargetFile target;
  const std::optional<OpenFailure> failure = open(target);
  ::close(release[1]);
  ::close(ready[0]);
  int status = 0;
  ::waitpid(child, &status, 0);

  ASSERT_TRUE(failure.has_value());
  EXPECT_STREQ(refusalName(failure->refusal), "locked");
  ASSERT_TRUE(failure->holder.has_value()) << "/proc/locks did not name the holder";
  EXPECT_EQ(failure->holder->pid, child);
  EXPECT_EQ(failure->holder->name, "hold\x1b[2J\xe2\x80");
  const std::string report = failure->report(targetFileName);
  EXPECT_EQ(report, "tabulith: cannot open DUNE2.EXE: it is locked by another program (process " +
                        std::to_string(child) + ", \"hold\\x1B[2J\\xE2\\x80\")");
}

// A child that takes a lock with `take` (true when it holds it) and keeps
// it until it is killed, when the object goes.
class LockingChild {
 public:
  explicit LockingChild(const std::function<bool()>& take) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      const char answer = take() ? 'y' : 'n';
      if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    holds_ = pid_ > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
  }
  ~LockingChild() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  LockingChild(const LockingChild&) = delete;
  LockingChild& operator=(const LockingChild&) = delete;

  bool holds() const { return holds_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool holds_ = false;
};

// One process holds a POSIX (fcntl) lock on the file, which does not stop
// the open, another the flock() that does: the refusal names the second,
// whichever of them locked first.
TEST_F(RealFileTest, TheHolderNamedIsTheFlockThatRefusesTheOpenNotAPosixLock) {
  writeTarget(Bytes(64, 1));
  auto posixLock = [this] {
    const int fd = ::open(targetPath().c_str(), O_RDWR);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return fd >= 0 && ::fcntl(fd, F_SETLK, &whole) == 0;
  };
  auto flockByOpen = [this] {
    static TargetFile target;  // in the child, open until it ends
    PosixFileOpener opener(dirFd_);
    return !target.openTarget(opener, targetFileName).has_value();
  };
  for (const bool posixFirst : {true, false}) {
    SCOPED_TRACE(posixFirst ? "the POSIX lock first" : "the flock first");
    std::optional<LockingChild> posix;
    std::optional<LockingChild> flocker;
    if (posixFirst) posix.emplace(posixLock);
    flocker.emplace(flockByOpen);
    if (!posixFirst) posix.emplace(posixLock);
    ASSERT_TRUE(posix->holds()) << "the child could not take the POSIX lock";
    ASSERT_TRUE(flocker->holds()) << "the child could not open and lock the file";

    TargetFile target;
    const std::optional<OpenFailure> failure = open(target);
    ASSERT_TRUE(failure.has_value());
    EXPECT_STREQ(refusalName(failure->refusal), "locked");
    ASSERT_TRUE(failure->holder.has_value()) << "/proc/locks did not name the holder";
    EXPECT_EQ(failure->holder->pid, flocker->pid());
    EXPECT_EQ(failure->report(targetFileName),
              "tabulith: cannot open DUNE2.EXE: it is locked by another program (process " +
                  std::to_string(flocker->pid()) + ", \"" + failure->holder->name + "\")");
  }
}

TEST(LockTable, ParsesGrantedLocksAndLeavesOutWaitersAndNoise) {
  const std::string table = "1: FLOCK  ADVISORY  WRITE 932 fe:00:10954584 0 EOF\n"
                            "1: -> FLOCK  ADVISORY  WRITE 940 fe:00:10954584 0 EOF\n"
                            "2: POSIX  ADVISORY  READ 1201 08:1f:77 128 255\n"
                            "3: OFDLCK ADVISORY  WRITE -1 00:2a:5 0 EOF\n"
                            "4: LEASE  ACTIVE    READ 77 103:02:123456789012 0 EOF\n"
                            "5: FLOCK  ADVISORY  WRITE 12 <none>:0 0 EOF\n"
                            "garbage\n"
                            "6: FLOCK  ADVISORY\n";
  const std::vector<LockEntry> expected = {
      {"FLOCK", 932, 0xfe, 0x00, 10954584},
      {"POSIX", 1201, 0x08, 0x1f, 77},
      {"OFDLCK", -1, 0x00, 0x2a, 5},
      {"LEASE", 77, 0x103, 0x02, 123456789012},
  };
  EXPECT_EQ(parseLockTable(table), expected);
  EXPECT_TRUE(parseLockTable("").empty());
}

// Whatever standard descriptor is closed, the file never lands on one, and
// every descriptor the open keeps is closed on exec.
TEST_F(RealFileTest, TheFileNeverTakesAStandardDescriptor) {
  writeTarget(Bytes(64, 1));
  struct stat target {};
  ASSERT_EQ(::stat(targetPath().c_str(), &target), 0);
  constexpr int scanned = 256;
  const int code = inChild([&] {
    ::close(STDIN_FILENO);
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
    std::vector<bool> openBefore(scanned);
    for (int fd = 0; fd < scanned; ++fd) openBefore[static_cast<size_t>(fd)] = ::fcntl(fd, F_GETFD) != -1;
    PosixFileOpener opener(dirFd_);
    TargetFile file;
    if (file.openTarget(opener, targetFileName)) return 1;
    int found = 0;
    for (int fd = 0; fd < scanned; ++fd) {
      const int flags = ::fcntl(fd, F_GETFD);
      if (flags == -1 || openBefore[static_cast<size_t>(fd)]) continue;
      if (fd <= STDERR_FILENO) return 2;  // the open put something there
      if ((flags & FD_CLOEXEC) == 0) return 4;
      struct stat st {};
      if (::fstat(fd, &st) != 0) return 3;
      found += st.st_dev == target.st_dev && st.st_ino == target.st_ino ? 1 : 0;
    }
    if (found != 1) return 5;
    if (!file.writeByteAt(0, 9)) return 6;
    file.closeTarget();
    return 0;
  });
  EXPECT_EQ(code, 0)
      << "1: refused, 2: opened on 0-2, 3: fstat, 4: no close-on-exec, 5: file not found, 6: write failed";
  EXPECT_EQ(readTarget()[0], 9);
}

// Before each write the name is looked up again: another program may have
// moved, removed, replaced or resized the file while it was open. Then
// nothing is written, anywhere, and the failure says what happened.
TEST_F(RealFileTest, AWriteRefusesAFileChangedByAnotherProgram) {
  struct Case {
    const char* what;
    std::function<void()> change;
    FileChange expected;
    std::string report;
  };
  const fs::path kept = root() / "kept.exe";  // a second name of the opened file
  const fs::path other = root() / "other.exe";
  auto writeOther = [&] {
    std::ofstream out(other, std::ios::binary);
    out << std::string(64, '\2');
  };
  const Case cases[] = {
      {"another file moved over it",
       [&] {
         writeOther();
         fs::rename(other, targetPath());
       },
       FileChange::replaced, "tabulith: DUNE2.EXE was replaced by another program; nothing written"},
      {"moved away", [&] { fs::rename(targetPath(), root() / "moved.exe"); }, FileChange::removed,
       "tabulith: DUNE2.EXE was removed by another program; nothing written"},
      {"removed", [&] { fs::remove(targetPath()); }, FileChange::removed,
       "tabulith: DUNE2.EXE was removed by another program; nothing written"},
      {"truncated to 0", [&] { fs::resize_file(targetPath(), 0); }, FileChange::resized,
       "tabulith: DUNE2.EXE was changed in size by another program; nothing written"},
      {"one byte longer", [&] { fs::resize_file(targetPath(), 65); }, FileChange::resized,
       "tabulith: DUNE2.EXE was changed in size by another program; nothing written"},
      {"its symbolic link pointed elsewhere",
       [&] {
         writeOther();
         fs::remove(targetPath());
         fs::create_symlink(other, targetPath());
       },
       FileChange::replaced, "tabulith: DUNE2.EXE was replaced by another program; nothing written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const fs::path& path : {targetPath(), kept, other, root() / "moved.exe"}) fs::remove(path);
    writeTarget(Bytes(64, 1));
    fs::create_hard_link(targetPath(), kept);
    TargetFile target;
    ASSERT_FALSE(open(target));
    ASSERT_TRUE(target.writeByteAt(1, 5));  // a write before the change goes through
    ASSERT_EQ(readTarget()[1], 5);
    c.change();
    const std::vector<uint8_t> keptBefore = readFile(kept);
    const bool nameExisted = fs::exists(fs::symlink_status(targetPath()));
    const std::vector<uint8_t> nameBefore = nameExisted ? readTarget() : Bytes{};

    const std::optional<FileFailure> failure = failureOf(target, [&] { EXPECT_FALSE(writeWordAt(target, 2, 300)); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->change, c.expected);
    EXPECT_EQ(failure->operation, FileOperation::write);
    EXPECT_EQ(failure->offset, 2);
    EXPECT_EQ(failure->report("DUNE2.EXE"), c.report);
    // Nothing written: not to the opened file, not to what the name now names.
    EXPECT_EQ(readFile(kept), keptBefore);
    EXPECT_EQ(fs::exists(fs::symlink_status(targetPath())), nameExisted) << "the name was created";
    if (nameExisted) {
      EXPECT_EQ(readTarget(), nameBefore);
    }
    target.closeTarget();
  }
}

// What another program may do without stopping the edits: anything that
// leaves the name on the same file at the same size.
TEST_F(RealFileTest, AWriteGoesOnWhereTheNameStillNamesTheFile) {
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"nothing", [] {}},
      {"a second name added", [&] { fs::create_hard_link(targetPath(), root() / "second.exe"); }},
      {"its permissions changed", [&] { fs::permissions(targetPath(), fs::perms(0600)); }},
      {"moved away and back",
       [&] {
         fs::rename(targetPath(), root() / "moved.exe");
         fs::rename(root() / "moved.exe", targetPath());
       }},
      {"bytes changed in place",
       [&] {
         std::fstream file(targetPath(), std::ios::binary | std::ios::in | std::ios::out);
         file.seekp(40);
         file.put('\7');
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(root() / "second.exe");
    writeTarget(Bytes(64, 1));
    TargetFile target;
    ASSERT_FALSE(open(target));
    c.change();
    EXPECT_TRUE(target.writeByteAt(3, 9));
    // This program's own write past the end is no change by another.
    EXPECT_TRUE(target.writeByteAt(70, 4));
    EXPECT_TRUE(target.writeByteAt(4, 8));
    target.closeTarget();
    const Bytes bytes = readTarget();
    ASSERT_EQ(bytes.size(), 71u);
    EXPECT_EQ(bytes[3], 9);
    EXPECT_EQ(bytes[4], 8);
    EXPECT_EQ(bytes[70], 4);
  }
}

TEST_F(RealFileTest, OpenSucceedsAndTheLockEndsWithTheClose) {
  writeTarget(Bytes(64, 1));
  TargetFile first;
  ASSERT_FALSE(open(first));
  EXPECT_TRUE(first.isOpen());

  TargetFile second;
  EXPECT_TRUE(open(second));
  first.closeTarget();
  EXPECT_FALSE(first.isOpen());

  EXPECT_FALSE(open(second));
  TargetFile third;
  EXPECT_TRUE(open(third));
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
      ASSERT_FALSE(open(target_));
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
  EXPECT_EQ(readRefAt(target_, 6).b, (std::array<uint8_t, 4>{0, 0, 8, 7}));
  EXPECT_EQ(readRefAt(target_, 8).b, (std::array<uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(readZString(target_, 8).str(), "");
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
    EXPECT_EQ(readZString(target_, c.offset).str(), c.expected);
  }
}

TEST_P(TargetFileTest, WriteWordAtStoresTheLow16BitsLowByteFirst) {
  struct Case {
    int32_t value;
    uint8_t low, high;
  };
  const Case cases[] = {{-1, 0xFF, 0xFF},    {-32768, 0x00, 0x80}, {300, 0x2C, 0x01},     {32767, 0xFF, 0x7F},
                        {32768, 0x00, 0x80}, {0, 0x00, 0x00},      {0x12345, 0x45, 0x23}, {-65536, 0x00, 0x00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    load(Bytes(16, 0xAA));
    EXPECT_TRUE(writeWordAt(target_, 7, c.value));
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
  const Reference ref = readRefAt(target_, 20);
  EXPECT_EQ(ref.b, (std::array<uint8_t, 4>{0x32, 0xEC, 0x86, 0x10}));

  EXPECT_TRUE(writeRefAt(target_, ref, 33));
  EXPECT_TRUE(target_.writeByteAt(47, 0x01));
  std::copy(std::begin(stored), std::end(stored), bytes.begin() + 33);
  bytes[47] = 0x01;
  EXPECT_EQ(contents(), bytes);
  EXPECT_TRUE(readRefAt(target_, 33) == ref);
}

TEST_P(TargetFileTest, NothingIsCachedEitherWay) {
  load(Bytes(16, 0));
  EXPECT_EQ(target_.readByteAt(5), 0);
  EXPECT_TRUE(target_.writeByteAt(5, 0x77));
  EXPECT_EQ(contents()[5], 0x77);  // on the file as soon as the call returns
  EXPECT_EQ(target_.readByteAt(5), 0x77);
  poke(6, 0x99);
  EXPECT_EQ(target_.readByteAt(6), 0x99);
  EXPECT_EQ(readRefAt(target_, 5).b, (std::array<uint8_t, 4>{0, 0, 0x99, 0x77}));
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
  EXPECT_TRUE(readZString(target_, signatureOffset) == signatureText);

  // A write past the end makes the file longer.
  load(Bytes(10, 1));
  EXPECT_TRUE(target_.writeByteAt(13, 2));
  EXPECT_EQ(target_.targetSize(), 14);
  EXPECT_EQ(contents(), (Bytes{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 2}));
}

// Another program changes the file between two writes: the second writes
// nothing and says what happened. The in-memory file plays each change as
// the real one shows it.
TEST_P(TargetFileTest, AWriteAfterAChangeByAnotherProgramWritesNothing) {
  struct Case {
    const char* what;
    FileChange change;
    size_t sizeAfter;  // the file's size after a resize (unused otherwise)
  };
  const Case cases[] = {
      {"replaced", FileChange::replaced, 0},           {"removed", FileChange::removed, 0},
      {"truncated to 0", FileChange::resized, 0},      {"grown by one byte", FileChange::resized, 33},
      {"shrunk by one byte", FileChange::resized, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(root() / "kept.exe");
    load(Bytes(32, 0xAA));
    EXPECT_TRUE(target_.writeByteAt(2, 0x11));
    Bytes expected(32, 0xAA);
    expected[2] = 0x11;
    if (c.change == FileChange::resized) expected.resize(c.sizeAfter, 0);
    if (GetParam() == Backend::memory) {
      if (c.change == FileChange::removed) memory_.removeName();
      if (c.change == FileChange::replaced) memory_.replaceName();
      if (c.change == FileChange::resized) memory_.bytes().resize(c.sizeAfter, 0);
    } else {
      fs::create_hard_link(targetPath(), root() / "kept.exe");
      if (c.change == FileChange::removed) fs::remove(targetPath());
      if (c.change == FileChange::replaced) {
        std::ofstream(root() / "new.exe") << "new";
        fs::rename(root() / "new.exe", targetPath());
      }
      if (c.change == FileChange::resized) fs::resize_file(targetPath(), c.sizeAfter);
    }
    const std::optional<FileFailure> failure = failureOf(target_, [&] { EXPECT_FALSE(target_.writeByteAt(3, 0x22)); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->change, c.change);
    const Bytes stored = GetParam() == Backend::memory ? memory_.bytes() : readFile(root() / "kept.exe");
    EXPECT_EQ(stored, expected);
    target_.closeTarget();
  }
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

// A write, call by call: the old bytes (read, as no snapshot holds them),
// the range lock over the bytes, the name, the one positioned write, its
// sync, the name again, the lock let go.
TEST_F(TargetFileCallsTest, EachWriteIsOneWriteAndOneSyncBetweenTwoLookUpsUnderTheRangeLock) {
  using Op = MemoryFile::Op;
  struct Case {
    const char* what;
    std::function<FileResult(TargetFile&)> write;
    int64_t offset;
    Bytes bytes;
  };
  const Case cases[] = {
      {"writeByteAt", [](TargetFile& t) { return t.writeByteAt(100, 0x7F); }, 100, {0x7F}},
      {"writeWordAt", [](TargetFile& t) { return writeWordAt(t, 101, 300); }, 101, {0x2C, 0x01}},
      {"writeRefAt",
       [](TargetFile& t) {
         return writeRefAt(t, Reference{{0x32, 0xEC, 0x86, 0x10}}, 103);
       },
       103,
       {0x10, 0x86, 0xEC, 0x32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    file_.clearCalls();
    EXPECT_TRUE(c.write(target_));
    const std::vector<MemoryFile::Call>& calls = file_.calls();
    const std::vector<Op> expected = {Op::read, Op::lock, Op::check, Op::write, Op::sync, Op::check, Op::unlock};
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(opName(calls[i].op), opName(expected[i])) << "call " << i;
    for (size_t i : {0u, 1u, 3u, 6u}) {
      EXPECT_EQ(calls[i].offset, c.offset) << "call " << i;
      EXPECT_EQ(calls[i].count, c.bytes.size()) << "call " << i;
    }
    EXPECT_EQ(calls[1].lock, RangeLock::write);
    EXPECT_EQ(calls[3].written, c.bytes);
  }
}

TEST_F(TargetFileCallsTest, ReadsNeitherWriteNorSync) {
  target_.readByteAt(3);
  readRefAt(target_, 4);
  readZString(target_, 8);
  target_.targetSize();
  EXPECT_EQ(file_.writes(), 0);
  EXPECT_EQ(file_.syncs(), 0);
}

// One display's reads joined into one: answered from the window while it
// lasts, never after it; a write made meanwhile goes into the window too.
TEST_F(TargetFileCallsTest, JoinedReadsLastOneDisplayAndHoldWhatItWrote) {
  for (int i = 0; i < 256; ++i) file_.bytes()[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  {
    auto joined = target_.joinReads(16, 64);
    ASSERT_EQ(file_.reads(), 1);
    EXPECT_EQ(target_.readByteAt(16), 16);
    EXPECT_EQ(readRefAt(target_, 76), (Reference{{79, 78, 77, 76}}));  // the window's last four bytes
    EXPECT_EQ(file_.reads(), 1);
    EXPECT_EQ(readRefAt(target_, 78), (Reference{{81, 80, 79, 78}}));  // reaches past it: read anew
    EXPECT_EQ(file_.reads(), 2);
    EXPECT_TRUE(writeWordAt(target_, 78, 0x2211));  // across the window's end
    EXPECT_EQ(target_.readByteAt(78), 0x11);
    EXPECT_EQ(target_.readByteAt(20), 20);
    EXPECT_EQ(file_.reads(), 2);
    EXPECT_EQ(file_.bytes()[79], 0x22);
  }
  file_.bytes()[30] = 0x55;  // changed behind the program's back after the display
  { auto joined = target_.joinReads(16, 64); }
  EXPECT_EQ(target_.readByteAt(30), 0x55);
  EXPECT_EQ(file_.reads(), 4);
}

// Every call of a read, a size query, a write or the close failing: the
// failure kept says which call, where and why, the report says so, nothing
// more reaches the file, and the file holds what it held.
TEST_F(TargetFileCallsTest, AFailedCallIsKeptWithOperationOffsetAndErrnoAndEndsTheFilesUse) {
  using Op = MemoryFile::Op;
  struct Case {
    Op failing;
    int nth;  // which call of that kind in the action fails
    int error;
    std::function<void(TargetFile&)> action;
    FileOperation operation;
    int64_t offset;
    bool bytesReached;  // the failure came after the write's bytes reached the file
  };
  const Reference ref{{0x32, 0xEC, 0x86, 0x10}};
  const Case cases[] = {
      {Op::read, 1, EIO, [](TargetFile& t) { t.readByteAt(123); }, FileOperation::read, 123, false},
      {Op::read, 1, EIO, [](TargetFile& t) { readRefAt(t, 60); }, FileOperation::read, 60, false},
      {Op::read, 1, EBADF, [](TargetFile& t) { readZString(t, 70); }, FileOperation::read, 70, false},
      {Op::read, 1, EIO, [](TargetFile& t) { EXPECT_FALSE(t.writeByteAt(75, 1)); }, FileOperation::read, 75, false},
      {Op::lock, 1, ENOLCK, [](TargetFile& t) { EXPECT_FALSE(t.writeByteAt(77, 1)); }, FileOperation::lock, 77, false},
      {Op::write, 1, ENOSPC, [](TargetFile& t) { EXPECT_FALSE(t.writeByteAt(80, 1)); }, FileOperation::write, 80,
       false},
      {Op::write, 1, EROFS, [](TargetFile& t) { EXPECT_FALSE(writeWordAt(t, 90, 2)); }, FileOperation::write, 90,
       false},
      {Op::write, 1, EFBIG, [&](TargetFile& t) { EXPECT_FALSE(writeRefAt(t, ref, 100)); }, FileOperation::write, 100,
       false},
      {Op::check, 1, EACCES, [](TargetFile& t) { EXPECT_FALSE(t.writeByteAt(105, 3)); }, FileOperation::nameCheck, -1,
       false},
      {Op::check, 1, ELOOP, [&](TargetFile& t) { EXPECT_FALSE(writeRefAt(t, ref, 106)); }, FileOperation::nameCheck, -1,
       false},
      {Op::sync, 1, EIO, [](TargetFile& t) { EXPECT_FALSE(t.writeByteAt(110, 3)); }, FileOperation::sync, 110, true},
      {Op::sync, 1, EDQUOT, [&](TargetFile& t) { EXPECT_FALSE(writeRefAt(t, ref, 120)); }, FileOperation::sync, 120,
       true},
      {Op::check, 2, EIO, [&](TargetFile& t) { EXPECT_FALSE(writeRefAt(t, ref, 125)); }, FileOperation::nameCheck, -1,
       true},
      {Op::unlock, 1, EINVAL, [](TargetFile& t) { EXPECT_FALSE(writeWordAt(t, 130, 9)); }, FileOperation::unlock, 130,
       true},
      {Op::size, 1, EOVERFLOW, [](TargetFile& t) { t.targetSize(); }, FileOperation::size, -1, false},
      {Op::close, 1, EIO, [](TargetFile& t) { t.closeTarget(); }, FileOperation::close, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(operationName(c.operation)) + " at " + std::to_string(c.offset));
    target_.closeTarget();
    openOnMemory(target_, file_);
    file_.clearCalls();
    const Bytes before = file_.bytes();
    for (int i = 1; i < c.nth; ++i) file_.failNext(c.failing, 0);
    file_.failNext(c.failing, c.error);

    const std::optional<FileFailure> failure = failureOf(target_, [&] { c.action(target_); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->operation, c.operation);
    EXPECT_EQ(failure->offset, c.offset);
    EXPECT_EQ(failure->error, c.error);
    EXPECT_EQ(failure->nothingWritten(), !c.bytesReached);
    EXPECT_TRUE(failure->fileAsItWas());

    const std::string report = failure->report("DUNE2.EXE");
    EXPECT_EQ(report.rfind(std::string("tabulith: ") + operationName(c.operation) + " failed", 0), 0u) << report;
    EXPECT_NE(report.find(std::strerror(c.error)), std::string::npos) << report;
    if (c.offset >= 0) {
      EXPECT_NE(report.find(" at offset " + std::to_string(c.offset) + " "), std::string::npos) << report;
    } else {
      EXPECT_EQ(report.find("offset"), std::string::npos) << report;
    }
    EXPECT_EQ(
        report.find("\ntabulith: DUNE2.EXE: nothing changed: the old bytes were written back") != std::string::npos,
        c.bytesReached)
        << report;
    EXPECT_EQ(file_.bytes(), before) << "the failure left the file changed";

    // Nothing more reaches the file, and reads give zeros.
    const size_t calls = file_.calls().size();
    EXPECT_EQ(target_.readByteAt(0), 0);
    EXPECT_FALSE(target_.writeByteAt(1, 1));
    EXPECT_EQ(target_.targetSize(), 0);
    EXPECT_EQ(file_.calls().size(), calls);
  }
}

// Whichever call of writeRefAt fails, and wherever its write stops, the file
// holds what it held: the bytes that reached it were written back.
TEST_F(TargetFileCallsTest, AFailedWriteLeavesTheFileAsItWas) {
  const Bytes oldBytes(256, 0xAA);
  const Reference ref{{0x32, 0xEC, 0x86, 0x10}};

  ASSERT_TRUE(writeRefAt(target_, ref, 50));
  const size_t callsOfOneWrite = file_.calls().size();
  ASSERT_GE(callsOfOneWrite, 1u);

  for (size_t k = 1; k <= callsOfOneWrite; ++k) {
    for (size_t reaching : {0u, 1u, 3u}) {
      SCOPED_TRACE("failing call " + std::to_string(k) + ", " + std::to_string(reaching) + " bytes reaching");
      target_.closeTarget();
      file_.bytes() = oldBytes;
      openOnMemory(target_, file_);
      file_.clearCalls();
      const int number = file_.callCount() + static_cast<int>(k);
      if (reaching > 0) {
        file_.shortWriteAt(number, reaching, EFBIG);
      } else {
        file_.failAt(number, EIO);
      }
      EXPECT_FALSE(writeRefAt(target_, ref, 50));
      ASSERT_TRUE(target_.failed());
      EXPECT_EQ(file_.bytes(), oldBytes) << target_.failure()->report("DUNE2.EXE");
      if (file_.calls()[k - 1].op != MemoryFile::Op::write) break;
      const FileFailure& failure = *target_.failure();
      if (reaching == 0) {
        EXPECT_TRUE(failure.nothingWritten());
      } else {
        ASSERT_TRUE(failure.undo.has_value());
        EXPECT_EQ(failure.undo->length, reaching);
        EXPECT_EQ(failure.report("DUNE2.EXE"),
                  "tabulith: write failed at offset 50 of DUNE2.EXE: File too large (" + std::to_string(reaching) +
                      " of 4 bytes written)\ntabulith: DUNE2.EXE: nothing changed: the old bytes were written back");
      }
    }
  }
}

}  // namespace
}  // namespace tabulith
