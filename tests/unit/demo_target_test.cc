/*
 * Writes the demo image to disk and checks it as data, through the schema readers, and as the
 * output of writeTo and of the command-line tool. DemoFileTest writes a fresh image for each test,
 * opens it through a directory descriptor and shares the open target with helpers that check a
 * record's text, its offset and its distance from the fixed tables. The write tests compare files
 * on disk with DemoTarget's bytes in memory. MkdemoToolTest runs the built tool in a child
 * process, captures its output in one temporary directory and lets it write into another.
 */
#include "demo_target.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "schema/field_values.h"
#include "schema/reference.h"
#include "schema/section_catalog.h"
#include "schema/value_names.h"
#include "support/scripted_console.h"
#include "support/temp_dir.h"
#include "target/posix_file.h"

namespace tabulith {
namespace {

// A file that cannot be opened gives an empty vector, not an error, since both iterators then
// compare equal. A comparison with an image's bytes therefore still fails when the file is
// missing.
std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The stream closes on return, so the content is on disk before
// the caller starts the tool or reads the file back.
void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Accepts 0x20 to 0x7E. An empty text passes too, which is why checkedText tests for emptiness on
// its own.
bool printable(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// The demo image written into a temporary directory and opened the way the
// program opens it.
class DemoFileTest : public ::testing::Test {
 protected:
  // A failed ASSERT leaves SetUp at once and the test body does not run, so the tests may rely on
  // an open target. openTarget gives something that converts to false on success, hence
  // ASSERT_FALSE.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(DemoTarget().writeTo(dir_.path(), false, error)) << error;
    directoryFd_ = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directoryFd_, 0) << std::strerror(errno);
    PosixFileOpener opener(directoryFd_);
    ASSERT_FALSE(target_.openTarget(opener, targetFileName));
  }
  // Runs even when SetUp stopped halfway, so it checks what was really opened. The target is
  // closed before the directory descriptor its opener was given.
  void TearDown() override {
    if (target_.isOpen()) target_.closeTarget();
    if (directoryFd_ >= 0) ::close(directoryFd_);
  }

  // The zero-terminated text at `offset` as far as its 0, read byte by byte
  // without the 18-character cut of readZString; "" when it runs past 64.
  std::string wholeText(int32_t offset) {
    // Both an empty text and one without a 0 in its first 64 bytes come back as "", so a caller
    // that needs a text must treat "" as a failure.
    std::string text;
    for (int32_t i = 0; i < 64; ++i) {
      const uint8_t byte = target_.readByteAt(offset + i);
      if (byte == 0) return text;
      text.push_back(static_cast<char>(byte));
    }
    return "";
  }

  // Whether `count` bytes from `offset` stay clear of both tables, of every
  // place where a record number up to 254 reaches with the record formula,
  // and of the signature.
  static bool clearOfFixedData(int32_t offset, int32_t count) {
    // The area starts at structure record 0. Field 0 of record 255 is the first byte after record
    // 254, so the larger of the two offsets ends the reach of both sections, whatever their record
    // sizes.
    const int32_t tablesStart = fieldFileOffset({structuresSection, 0, 0});
    const int32_t reachEnd =
        std::max(fieldFileOffset({unitsSection, 255, 0}), fieldFileOffset({structuresSection, 255, 0}));
    // Both ranges are half-open, so ranges that merely touch do not overlap: 5 bytes at offset 100
    // end before 105, and a range starting at 105 is clear of them. The signature's range has one
    // byte more than its text, for the closing 0.
    const auto overlaps = [&](int32_t start, int32_t end) { return offset < end && start < offset + count; };
    return !overlaps(tablesStart, reachEnd) && !overlaps(signatureOffset, signatureOffset + signatureText.length() + 1);
  }

  // A record's reference text: checks that it is a whole, printable text of
  // at most 18 characters that lies outside the fixed data, and returns it.
  std::string checkedText(int32_t section, int32_t record, int32_t field) {
    // EXPECT is used throughout because a fatal ASSERT can only stand in a function that returns
    // void. The caller thus gets the shown text even after a failed check.
    const std::string shown = fieldRefText(target_, {section, record, field}).str();
    const int32_t offset = fieldRefOffset(target_, {section, record, field});
    EXPECT_GT(offset, 0) << "section " << section << " record " << record << " field " << field << ": " << shown;
    // Without a positive offset there is no text to read, and the failure is already recorded.
    if (offset <= 0) return shown;
    const std::string whole = wholeText(offset);
    // The shown text is cut at 18 characters and the whole one is not, so a text of 19 or more
    // makes the two differ.
    EXPECT_EQ(whole, shown) << "section " << section << " record " << record << " field " << field;
    EXPECT_FALSE(whole.empty());
    EXPECT_LE(whole.size(), 18u) << whole;
    EXPECT_TRUE(printable(whole)) << whole;
    // The added byte is the closing 0, which must stay clear of the fixed data as well.
    EXPECT_TRUE(clearOfFixedData(offset, static_cast<int32_t>(whole.size()) + 1)) << whole << " at " << offset;
    return shown;
  }

  TempDir dir_;
  // -1 means not opened; TearDown then has nothing to close.
  int directoryFd_ = -1;
  TargetFile target_;
};

TEST_F(DemoFileTest, PassesTheVersionCheck) {
  EXPECT_EQ(readZString(target_, signatureOffset), signatureText);
  // The text comparison alone would not show where the signature ends, so its closing 0 is checked
  // by itself. The two bytes at offset 0 are the mark that opens a DOS executable.
  EXPECT_EQ(target_.readByteAt(signatureOffset + signatureText.length()), 0);
  EXPECT_EQ(target_.targetSize(), DemoTarget::defaultSize);
  EXPECT_EQ(target_.readByteAt(0), 'M');
  EXPECT_EQ(target_.readByteAt(1), 'Z');
}

TEST_F(DemoFileTest, RecordsHaveDistinctNamesAndFileNames) {
  for (int32_t section : {unitsSection, structuresSection}) {
    // The set is made anew for each section, so a unit and a structure may share a name but two
    // units may not.
    std::set<std::string> names;
    int32_t fileNames = 0;
    for (int32_t record = 0; record < sectionTable[section].recordCount; ++record) {
      const std::string name = checkedText(section, record, 1);
      EXPECT_TRUE(names.insert(name).second) << "name used twice: " << name;

      // Field 3 may hold the null reference. Such a record must be passed over before checkedText,
      // which would report its offset as a failure.
      if (fieldRefText(target_, {section, record, 3}) == Text("<no reference>")) continue;
      const std::string file = checkedText(section, record, 3);
      EXPECT_TRUE(file.ends_with(".WSA")) << file;
      ++fileNames;
    }
    // Integer division makes this at least half the records, rounded up: of 5 records more than 2
    // need a file, of 4 more than 1.
    EXPECT_GT(fileNames, (sectionTable[section].recordCount - 1) / 2) << "most records have an animation file";
  }
  // Record numbers whose name slot lies past both tables find only the null
  // reference there, so no text lies where such a number reads. (The first
  // structure numbers past their table read inside the Units table.)
  const int32_t tablesEnd = fieldFileOffset({unitsSection, sectionTable[unitsSection].recordCount, 0});
  // Covers 0 to 254, the same record numbers whose reach clearOfFixedData keeps free of text. 255
  // is left out: where a field holds a unit number, it is the one value accepted beyond the table.
  for (int32_t number = 0; number < 255; ++number) {
    // The test is on the name slot, field 1, since that is the place the name lookup reads. A slot
    // before the end of the tables holds table data, and nothing is claimed about it here.
    if (fieldFileOffset({unitsSection, number, 1}) >= tablesEnd) {
      EXPECT_EQ(unitName(target_, number).str(), "<no reference>") << "unit " << number;
    }
    if (fieldFileOffset({structuresSection, number, 1}) >= tablesEnd) {
      EXPECT_EQ(structureName(target_, number).str(), "<no reference>") << "structure " << number;
    }
  }
}

TEST_F(DemoFileTest, EveryValueHasAMeaning) {
  for (int32_t section : {unitsSection, structuresSection}) {
    const SectionDef& def = sectionTable[section];
    for (int32_t record = 0; record < def.recordCount; ++record) {
      for (int32_t field = 0; field < def.fieldCount; ++field) {
        const FieldType type = def.fields[field].type;
        const std::string where =
            def.fields[field].name.str() + " of " + fieldRefText(target_, {section, record, 1}).str();
        const Text shown = formatFieldValue(target_, def.fields, {section, record, field});
        EXPECT_NE(shown, invalidTypeText) << where;
        EXPECT_FALSE(shown.empty()) << where;
        // For the one-byte and choice types this is the stored value itself; a prerequisite set
        // spans four bytes and is read again below as a bit set.
        const int32_t first = readFieldByte(target_, {section, record, field});
        if (type == FieldType::weaponType || type == FieldType::constructionOption) {
          EXPECT_TRUE(first < sectionTable[unitsSection].recordCount || first == 255) << where << ": " << first;
        }
        // 0xC0 covers bits 6 and 7, so a valid set uses bits 0 to 5.
        if (type == FieldType::ownership) {
          EXPECT_EQ(first & 0xC0, 0) << where << ": bits that name no house";
        }
        // Bits 0 to 18 may be set. Shifting right by 19 drops exactly those: bit 18 alone leaves
        // 0, while bit 19 alone leaves 1 and fails.
        if (type == FieldType::prerequisites) {
          EXPECT_EQ(readBitfield(target_, 4, {section, record, field}).to_ulong() >> 19, 0u)
              << where << ": bits that name no structure";
        }
      }
    }
  }
}

TEST_F(DemoFileTest, NumbersAreInPlausibleRanges) {
  struct Range {
    const char* field;
    int32_t low, high;
  };
  // Both bounds are inclusive. The names are compared with the catalog's field names, so a field
  // renamed there must be renamed here too.
  const Range ranges[] = {{"Hit points", 1, 2000}, {"Cost", 0, 2000},        {"Build Time", 0, 500},
                          {"Tech level", 0, 9},    {"Sight", 0, 10},         {"Speed", 0, 255},
                          {"Weapon range", 0, 20}, {"Weapon damage", 0, 500}};
  for (int32_t section : {unitsSection, structuresSection}) {
    const SectionDef& def = sectionTable[section];
    for (const Range& range : ranges) {
      for (int32_t field = 0; field < def.fieldCount; ++field) {
        // A section without a field of this name is passed over, as not every range need apply to
        // both units and structures.
        if (def.fields[field].name != Text(range.field)) continue;
        for (int32_t record = 0; record < def.recordCount; ++record) {
          const int32_t value = readFieldWord(target_, {section, record, field});
          EXPECT_GE(value, range.low) << range.field << " of " << fieldRefText(target_, {section, record, 1}).str();
          EXPECT_LE(value, range.high) << range.field << " of " << fieldRefText(target_, {section, record, 1}).str();
        }
      }
    }
  }
}

// The field list shows both special forms of a prerequisite set somewhere.
TEST_F(DemoFileTest, PrerequisitesShowEmptyAndShortenedSets) {
  int32_t empty = 0, shortened = 0, listed = 0;
  for (int32_t section : {unitsSection, structuresSection}) {
    const SectionDef& def = sectionTable[section];
    const auto slot = std::find_if(def.fields.begin(), def.fields.end(),
                                   [](const FieldDef& f) { return f.type == FieldType::prerequisites; });
    // Has to be fatal, because the iterator is turned into a field index next and the end iterator
    // would give an index past the last field.
    ASSERT_NE(slot, def.fields.end());
    const int32_t field = static_cast<int32_t>(slot - def.fields.begin());
    for (int32_t record = 0; record < def.recordCount; ++record) {
      // The order of the tests matters: a shortened list may contain commas as well, and it must
      // count as shortened, not as listed whole. A set showing a single structure falls into none
      // of the three groups.
      const std::string shown = prerequisitesText(target_, 4, {section, record, field}).str();
      if (shown == "(none)") {
        ++empty;
      } else if (shown.ends_with("...")) {
        ++shortened;
      } else if (shown.find(',') != std::string::npos) {
        ++listed;
      }
    }
  }
  EXPECT_GT(empty, 0);
  EXPECT_GT(shortened, 0);
  EXPECT_GT(listed, 0) << "a set of several structures shown whole";
}

TEST(DemoTargetWriteTest, ReplacesAnExistingFileOnlyWhenTold) {
  TempDir dir;
  const std::string path = dir.file("DUNE2.EXE");
  std::string error;
  const DemoTarget first;
  ASSERT_TRUE(first.writeTo(dir.path(), false, error)) << error;
  ASSERT_EQ(fileBytes(path), first.bytes());
  struct stat created {};
  ASSERT_EQ(::stat(path.c_str(), &created), 0);

  DemoTarget second;
  // One changed byte makes the two images differ, so the file's bytes tell which of them was
  // written last.
  second.setByte(1000, 0xAA);
  EXPECT_FALSE(second.writeTo(dir.path(), false, error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find("exists"), std::string::npos) << error;
  EXPECT_EQ(fileBytes(path), first.bytes());

  // The refused write left its message in the string; clearing it keeps that out of the report if
  // the next write fails.
  error.clear();
  ASSERT_TRUE(second.writeTo(dir.path(), true, error)) << error;
  EXPECT_EQ(fileBytes(path), second.bytes());
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"DUNE2.EXE"}) << "no temporary file left behind";
  struct stat replaced {};
  ASSERT_EQ(::stat(path.c_str(), &replaced), 0);
  // The mask 07777 drops the file type and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(replaced.st_mode & 07777, created.st_mode & 07777) << "the same permissions as a new file";
}

TEST(DemoTargetWriteTest, ReportsWhyItCannotWrite) {
  TempDir dir;
  const std::string missing = dir.file("no-such-directory");
  // Permission to overwrite must not change the outcome: the directory is missing in both rounds,
  // and the message has to name both the system's reason and the path.
  for (bool overwrite : {false, true}) {
    std::string error;
    EXPECT_FALSE(DemoTarget().writeTo(missing, overwrite, error));
    EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
    EXPECT_NE(error.find(missing), std::string::npos) << error;
  }
}

// The built tabulith-mkdemo, run as a user would run it.
class MkdemoToolTest : public ::testing::Test {
 protected:
  struct Outcome {
    int status = -1;  // the exit status, -1 when it did not exit normally
    std::string out, err;
  };

  // TABULITH_MKDEMO wins over the path derived from TABULITH_BINARY, and a variable set to an
  // empty text counts as unset. A skip here keeps the test body from running with an empty tool_.
  void SetUp() override {
    // ctest names the tool; failing that, it is built beside the program.
    const char* tool = std::getenv("TABULITH_MKDEMO");
    const char* program = std::getenv("TABULITH_BINARY");
    if (tool != nullptr && *tool != '\0') {
      tool_ = tool;
    } else if (program != nullptr && *program != '\0') {
      tool_ = (std::filesystem::path(program).parent_path() / "tabulith-mkdemo").string();
    } else {
      GTEST_SKIP() << "neither TABULITH_MKDEMO nor TABULITH_BINARY is set (run the tests through ctest)";
    }
  }

  // Runs the tool with `args` in the directory `cwd`.
  Outcome run(const std::vector<std::string>& args, const std::string& cwd) {
    // Output goes to files, not pipes, so the tool cannot block on a full pipe while the parent
    // waits for it. O_TRUNC lets a test call run several times without seeing earlier output.
    const std::string outPath = output_.file("out"), errPath = output_.file("err");
    const pid_t child = ::fork();
    if (child == 0) {
      const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // The child leaves with _exit so that it neither runs the test program's exit handlers nor
      // flushes its copied stream buffers. Status 126 means this preparation failed, 127 that the
      // tool could not be started.
      if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(cwd.c_str()) != 0) _exit(126);
      std::vector<char*> argv;
      argv.push_back(tool_.data());
      // execv wants pointers to writable characters, which the const args cannot give. The copies
      // are complete before their addresses are taken, so no later growth moves them, and the
      // closing null pointer ends the list.
      std::vector<std::string> copies = args;
      for (std::string& arg : copies) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(tool_.c_str(), argv.data());
      _exit(127);
    }
    Outcome outcome;
    int status = 0;
    // A failed fork or wait returns the default status -1, as does a tool ended by a signal, so
    // neither can pass for an exit status of 0.
    if (child < 0 || ::waitpid(child, &status, 0) != child) return outcome;
    if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    const std::vector<uint8_t> out = fileBytes(outPath), err = fileBytes(errPath);
    outcome.out.assign(out.begin(), out.end());
    outcome.err.assign(err.begin(), err.end());
    return outcome;
  }

  std::string tool_;
  // Kept apart from work_ so that the captured files do not show up when a test lists what the
  // tool left there.
  TempDir output_;
  TempDir work_;
};

TEST_F(MkdemoToolTest, WritesIntoTheCurrentDirectoryByDefault) {
  const Outcome outcome = run({}, work_.path());
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(fileBytes(work_.file("DUNE2.EXE")), DemoTarget().bytes());
  EXPECT_NE(outcome.out.find("DUNE2.EXE"), std::string::npos) << "says where it wrote: " << outcome.out;
}

TEST_F(MkdemoToolTest, LeavesAnExistingFileAloneWithoutForce) {
  const std::string path = work_.file("DUNE2.EXE");
  writeFile(path, "the user's own game file");
  const std::vector<uint8_t> before = fileBytes(path);

  // Runs from another directory than the target's, so the path must come from the argument and not
  // from the current directory.
  const Outcome refused = run({work_.path()}, output_.path());
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.err.find("exists"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("real game file"), std::string::npos) << refused.err;
  EXPECT_EQ(fileBytes(path), before);

  const Outcome forced = run({"--force", work_.path()}, output_.path());
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(fileBytes(path), DemoTarget().bytes());
}

// A missing directory is made, with its missing parents, and each named;
// a file in the way stops it before anything is made or written.
TEST_F(MkdemoToolTest, MakesAMissingDirectoryWithItsParents) {
  const Outcome made = run({"new/deeper"}, work_.path());
  EXPECT_EQ(made.status, 0) << made.err;
  // The temporary directory may be reached through a symbolic link; canonical() resolves it to
  // match the absolute path the tool prints. The directories made are named as they were typed.
  EXPECT_EQ(made.out, "Made the directory new\nMade the directory new/deeper\nWrote the demo file " +
                          std::filesystem::canonical(work_.path()).string() + "/new/deeper/DUNE2.EXE\n");
  EXPECT_EQ(fileBytes(work_.file("new/deeper/DUNE2.EXE")), DemoTarget().bytes());

  const Outcome again = run({"new/other"}, work_.path());  // one level only
  EXPECT_EQ(again.status, 0) << again.err;
  // rfind with position 0 can match only at the start, so this checks how the output begins: new
  // already exists and must not be named again.
  EXPECT_EQ(again.out.rfind("Made the directory new/other\nWrote", 0), 0u) << again.out;

  writeFile(work_.file("plain"), "a file");
  const Outcome blocked = run({"plain/sub"}, work_.path());
  EXPECT_EQ(blocked.status, 1);
  EXPECT_EQ(blocked.out, "");
  EXPECT_EQ(blocked.err, "tabulith-mkdemo: plain is not a directory; nothing was written\n");
  EXPECT_EQ(namesIn(work_.path()), (std::vector<std::string>{"new", "plain"}));
}

TEST_F(MkdemoToolTest, RefusesBadArgumentsAndExplainsItself) {
  const Outcome help = run({"--help"}, work_.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--force"), std::string::npos) << help.out;

  // An unknown option and a second directory are both refused with the usage text.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--frce"}, std::vector<std::string>{work_.path(), output_.path()}}) {
    const Outcome refused = run(args, work_.path());
    EXPECT_NE(refused.status, 0) << args.front();
    EXPECT_NE(refused.err.find("Usage"), std::string::npos) << refused.err;
  }
  EXPECT_TRUE(namesIn(work_.path()).empty()) << "nothing written after a refused command line";
}

}  // namespace
}  // namespace tabulith
