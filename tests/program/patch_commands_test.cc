// tabulith diff and apply on real files: the golden outputs on the demo file
// and its modded copy, the round trip byte for byte (and its undo), dry
// runs, --force, and every kind of bad patch and bad file, each with the
// file compared whole afterwards.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/version.h"
#include "cli/field_report.h"
#include "demo_target.h"
#include "program/golden.h"
#include "support/command_run.h"
#include "support/modded_demo.h"
#include "support/program_session.h"
#include "support/temp_dir.h"
#include "target/posix_file.h"

namespace tabulith {
namespace {

// This process's command name, as /proc shows it to a lock's refusal.
std::string ownCommandName() {
  // The kernel ends this text with a newline. It is taken off because the refusal shows the name
  // between quotes, and the lock test builds that line exactly, so a newline left in would break
  // the comparison.
  std::string name = readText("/proc/self/comm");
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

// The bed for all tests here: a directory of its own with three files. ORIG.EXE and MOD.EXE are
// the two sides of a diff, and FRESH.EXE is the target that patches are applied to. GoogleTest
// builds a new fixture for each TEST_F, so a patched FRESH.EXE in one test is not seen by another.
class PatchCommands : public ::testing::Test {
 protected:
  // The members declared at the end of the class have their initialisers run before this body, in
  // the order dir_, original_, modded_, so the directory and both byte images exist by the time
  // the files are written. FRESH.EXE starts equal to ORIG.EXE, which is why a patch made from
  // ORIG.EXE fits it.
  PatchCommands() {
    writeBytes(dir_.file("ORIG.EXE"), original_);
    writeBytes(dir_.file("MOD.EXE"), modded_);
    writeBytes(dir_.file("FRESH.EXE"), original_);
  }

  // Commands run inside the test's directory so that the bare names in the arguments resolve
  // there, and so that the expected messages can hold "FRESH.EXE" without a path that changes from
  // run to run. The input is what a command reads as standard input when a patch is named "-".
  CommandResult run(const std::vector<std::string>& args, std::string_view input = {}) {
    InDirectory inside(dir_.path());
    return runTabulith(args, input);
  }
  // Read from disk anew at each call, so a comparison made after a command sees what the command
  // left in the file. Keep the result in a variable when a later state must be compared with this
  // one, as the half-written test does.
  std::vector<uint8_t> fresh() const { return readBytes(dir_.file("FRESH.EXE")); }
  std::string file(const std::string& name) const { return dir_.file(name); }

  // The patch from ORIG.EXE to MOD.EXE, written to mod.json.
  nlohmann::json writeModPatch() {
    // The status is not checked here: two files that differ make diff end with 1. The output goes
    // to the file untouched, as a user would redirect it, and the parsed copy is for tests that
    // pick changes out of it or edit them.
    const CommandResult patch = run({"diff", "ORIG.EXE", "MOD.EXE", "--format", "json"});
    writeText(file("mod.json"), patch.out);
    return nlohmann::json::parse(patch.out);
  }
  // A patch of the given changes of `patch`, written to `name`.
  void writePart(const std::string& name, const nlohmann::json& patch, std::vector<size_t> changes) {
    // The part carries the version and the changes and leaves out the digests, notes and other
    // members of the full patch. Applying it therefore prints no line about the tables it was made
    // from or gives, and tests that compare whole outputs count on that.
    nlohmann::json part = {{"tabulith-patch", 1}, {"changes", nlohmann::json::array()}};
    // Indices count from 0 while messages count from 1 within each patch. With {5, 6} the mod's
    // sixth change is reported as change 1 of the part. An index must be below the number of
    // changes, since reading a const array of this library past its end is not checked.
    for (size_t i : changes) part["changes"].push_back(patch["changes"][i]);
    writeText(file(name), part.dump());
  }

  // A patch of one change of Units record 0's Hit points (195776, now 50),
  // with one member replaced or left out.
  static std::string hitPointsPatch(const std::string& member = "", const std::string& value = "") {
    // The values are raw JSON text with their own quotes, so a caller can put in a number, a list
    // or broken text of any kind. The bytes are little-endian: 3200 is 0x0032, 50, and 3c00 is
    // 0x003c, 60.
    std::vector<std::pair<std::string, std::string>> members = {{"section", "\"Units\""},    {"record", "0"},
                                                                {"field", "\"Hit points\""}, {"offset", "195776"},
                                                                {"old", "\"3200\""},         {"new", "\"3c00\""}};
    std::string change;
    for (const auto& [key, text] : members) {
      // An empty value means "leave the member out", which is not the same as an empty JSON text:
      // hitPointsPatch("section") gives a change without a section, while a value of two quote
      // characters gives a section that is \"\". With both defaults no key matches and the patch
      // is complete.
      if (key == member && value.empty()) continue;
      if (!change.empty()) change += ", ";
      // The value is pasted in unparsed, so it may also smuggle in more members. The value "c800",
      // "new": "ffff" for the member new yields a change that has the key twice, which a JSON
      // object built through the library could not express.
      change += "\"" + key + "\": " + (key == member ? value : text);
    }
    return "{\"tabulith-patch\": 1, \"changes\": [{" + change + "}]}";
  }

  TempDir dir_;
  // Both images are const so that they stay the yardstick for the comparisons. A test that needs
  // other bytes copies one of them or calls patched() and writes the result to a file of its own.
  const std::vector<uint8_t> original_ = DemoTarget().bytes();
  const std::vector<uint8_t> modded_ = moddedDemo().bytes();
};

TEST_F(PatchCommands, DiffListsTheChangedFieldsAsTextAndAsAPatch) {
  const CommandResult text = run({"diff", "ORIG.EXE", "MOD.EXE"});
  // The status follows the convention of the diff program: 0 when nothing differs, 1 when
  // something does, 2 for trouble. A 1 here is therefore success, and standard error has to stay
  // empty.
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.err, "");
  expectGolden("diff.txt", text.out);
  const CommandResult json = run({"diff", "ORIG.EXE", "MOD.EXE", "--format", "json"});
  EXPECT_EQ(json.status, 1);
  expectGolden("diff.json", json.out);

  // FRESH.EXE has the same bytes under another name, so equal content and not an equal path is
  // what gives status 0 and no output.
  const CommandResult same = run({"diff", "ORIG.EXE", "FRESH.EXE"});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");
  // With JSON, equal files still give a whole document with an empty list of changes, so whatever
  // reads the output can parse it. The text form prints nothing in the same case.
  const CommandResult empty = run({"diff", "ORIG.EXE", "ORIG.EXE", "--format", "json"});
  // The expected text takes the version without its first character, and both digests are the same
  // because one file stands on both sides. The comparison is of the whole output, so the order of
  // the members and their indentation count too.
  EXPECT_EQ(empty.status, 0);
  // The digest of the demo file's tables, as sha256sum gives it for bytes
  // 193930 to 198189.
  EXPECT_EQ(empty.out,
            "{\n  \"tabulith-patch\": 1,\n  \"made_by\": \"tabulith " + std::string(programVersion.view().substr(1)) +
                "\",\n"
                "  \"old_tables_sha256\": \"8651da85f19d205f70acf7efb61365b2222f52a99e3a5af5f700d73cc6cc3cd4\",\n"
                "  \"new_tables_sha256\": \"8651da85f19d205f70acf7efb61365b2222f52a99e3a5af5f700d73cc6cc3cd4\",\n"
                "  \"changes\": [],\n  \"notes\": []\n}\n");
}

// The Markdown page of the same diff, with its title and author.
TEST_F(PatchCommands, DiffWritesAMarkdownPageToPost) {
  // The title and the author are accepted with this format as they are with JSON; the plain text
  // form refuses them with status 2, as a later test shows.
  const CommandResult page =
      run({"diff", "ORIG.EXE", "MOD.EXE", "--format", "markdown", "--title", "Tough troopers", "--author", "Ann"});
  EXPECT_EQ(page.status, 1);
  EXPECT_EQ(page.err, "");
  expectGolden("diff.md", page.out);
  // Here equal files do give output, unlike in the text form: a page to post has to say that
  // nothing differs, and the status stays 0.
  const CommandResult same = run({"diff", "ORIG.EXE", "FRESH.EXE", "--format", "markdown"});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "No field differs.\n");
}

// The cells of a Markdown table row: split at each "|" that no backslash
// escapes, the escapes taken off, the blanks around each cell trimmed.
std::vector<std::string> markdownCells(const std::string& row) {
  // Reads a row from left to right into one growing cell. A row written as "| a | b |" comes back
  // as four cells, the first and the last of them empty, because the text before the first bar and
  // after the last one counts as a cell too.
  std::vector<std::string> cells;
  std::string cell;
  for (size_t i = 0; i < row.size(); ++i) {
    // A backslash counts as an escape just before ASCII punctuation, as Markdown has it; before a
    // letter, or at the end of the row, it stays in the text. The cast is needed because ispunct
    // is undefined for negative values, which bytes above 0x7F are where char is signed.
    if (row[i] == '\\' && i + 1 < row.size() && std::ispunct(static_cast<unsigned char>(row[i + 1]))) {
      // Stepping past the escaped character keeps it from being read again as a separator or as
      // another escape: x\|y stays one cell holding x|y, and two backslashes give one.
      cell += row[++i];
    } else if (row[i] == '|') {
      cells.push_back(cell);
      cell.clear();
    } else {
      cell += row[i];
    }
  }
  // The text after the last bar has no bar to close it, so it is added here. A row without any bar
  // comes back as one cell, which is how the title line is unescaped below.
  cells.push_back(cell);
  for (std::string& c : cells) {
    // In a cell of blanks alone the search gives npos, so this clears the cell. The next line then
    // finds nothing either, and npos + 1 wraps to 0, which erases from the start of a text that is
    // empty already.
    c.erase(0, c.find_first_not_of(' '));
    c.erase(c.find_last_not_of(' ') + 1);
  }
  return cells;
}

// A record named to break a table, link, mention, emphasise and inject
// HTML: every cell holds it as it is once the escapes are read, and none
// of it acts.
TEST_F(PatchCommands, AHostileNameCannotBreakTheMarkdownTable) {
  const std::string hostile = "x|y](http://e.io)<b>*_`\\`@me #1 www.a.b ~~s~~ $m$ &amp;";
  const int32_t at = 221000;  // zeros in the demo file
  // Makes the Name code ref. of a Units record lead to the planted text. The file stores such a
  // reference as the text's offset plus 0x32EC8500, lowest byte first: 221000 is 0x35F48, the sum
  // is 0x32EFE448, and the field gets 48 e4 ef 32.
  auto pointAt = [&](std::vector<uint8_t>& bytes, int32_t record) {
    const uint32_t stored = static_cast<uint32_t>(at) + 0x32EC8500u;
    for (int i = 0; i < 4; ++i) {
      bytes[static_cast<size_t>(fieldFileOffset({0, record, 1}) + i)] = static_cast<uint8_t>(stored >> (8 * i));
    }
  };
  // Takes the bytes by value, so the fixture's images are not touched. The terminating zero is
  // written although the area is said to hold zeros: the text then ends where it should whatever
  // stood there before.
  auto withName = [&](std::vector<uint8_t> bytes) {
    std::copy(hostile.begin(), hostile.end(), bytes.begin() + at);
    bytes[static_cast<size_t>(at) + hostile.size()] = 0;
    pointAt(bytes, 2);  // Units 2 is named so in both
    return bytes;
  };
  writeBytes(file("ORIG.EXE"), withName(original_));
  // The mod changes the name of Units 7 already, so pointing it at the planted text replaces the
  // new value of a change that exists and adds none. That is why the count below is still twelve.
  std::vector<uint8_t> modded = withName(modded_);
  pointAt(modded, 7);  // Units 7's name becomes it
  writeBytes(file("MOD.EXE"), modded);
  // The same text is given as the title too, so one run covers the three places where a name can
  // land: the heading, the record's cell and a value's cell.
  const CommandResult page = run({"diff", "ORIG.EXE", "MOD.EXE", "--format", "markdown", "--title", hostile});
  EXPECT_EQ(page.status, 1) << page.err;
  std::istringstream lines(page.out);
  std::string line;
  // The first line is the heading, "# " and the title. Both checks on it start at index 2, since
  // the leading # has to act as Markdown.
  ASSERT_TRUE(std::getline(lines, line));
  // Every character that could act, escaped: after an odd number of
  // backslashes.
  for (size_t i = 2; i < line.size(); ++i) {
    if (std::string_view("|[]()<>*_`@#~$&:.").find(line[i]) == std::string_view::npos) continue;
    // Counts the run of backslashes directly before the character. An odd count leaves one that
    // escapes it; in an even run they escape each other and the character would act. For \\| the
    // count is 2, so the bar would split the cell. The bound stops the index from going below 0.
    size_t backslashes = 0;
    while (backslashes < i && line[i - 1 - backslashes] == '\\') ++backslashes;
    EXPECT_EQ(backslashes % 2, 1u) << "column " << i << " of " << line;
  }
  EXPECT_EQ(markdownCells(line.substr(2)), std::vector<std::string>{hostile}) << line;  // after "# "
  size_t rows = 0;
  bool recordNamed = false, valueNamed = false;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] != '|') continue;
    ++rows;
    // With the bars unescaped properly, a name that holds a bar still gives the same number of
    // cells. After the empty first cell, index 2 holds the record, 3 the field and 5 the new
    // value.
    const std::vector<std::string> cells = markdownCells(line);
    // An empty cell before the first "|" and after the last: five between.
    ASSERT_EQ(cells.size(), 7u) << line;
    // The text as the file's reference reads it, cut where the game's
    // texts are.
    auto isHostile = [&](const std::string& cell) { return cell.size() > 12 && hostile.starts_with(cell); };
    // The record's cell is its number, a blank and its name, so the first two characters are
    // dropped to compare the name alone. The length limit in isHostile matters because an empty
    // cell is a prefix of any text and would pass otherwise.
    if (cells[3] == "Hit points") recordNamed = isHostile(cells[2].substr(2));
    if (cells[2] == "7 Mirage Scout") valueNamed = isHostile(cells[5]);
  }
  EXPECT_EQ(rows, 14u);  // the header, its rule and the twelve changes
  EXPECT_TRUE(recordNamed) << page.out;
  EXPECT_TRUE(valueNamed) << page.out;
}

// Only the tables count: bytes elsewhere in the files may differ.
TEST_F(PatchCommands, DiffComparesOnlyTheTables) {
  // Byte 100 lies well before the tables, which run from 193930 to 198189, and the XOR with 0xFF
  // is certain to change it. The byte added at the end makes the lengths differ as well, without
  // moving anything the program looks for by offset.
  std::vector<uint8_t> bytes = original_;
  bytes[100] ^= 0xFF;
  bytes.push_back(7);
  writeBytes(file("OTHER.EXE"), bytes);
  const CommandResult result = run({"diff", "ORIG.EXE", "OTHER.EXE"});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "");
}

// A patch has to carry enough to turn one file into the other exactly. The comparison is of whole
// files, so a stray write anywhere in FRESH.EXE shows, not just a wrong field.
TEST_F(PatchCommands, APatchRoundTripsByteForByteAndItsReverseUndoesIt) {
  const CommandResult patch = run({"diff", "ORIG.EXE", "MOD.EXE", "--format", "json"});
  writeText(file("mod.json"), patch.out);
  const CommandResult applied = run({"apply", "mod.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(applied.err, "");
  expectGolden("apply.txt", applied.out);
  EXPECT_EQ(byteDifferences(modded_, fresh()), "");

  // The way back is made by swapping the two sides of the diff, so it is an ordinary patch whose
  // old bytes are the modded ones. The --reverse option, which needs just the forward patch, has
  // tests of its own below.
  const CommandResult undo = run({"diff", "MOD.EXE", "ORIG.EXE", "--format", "json"});
  EXPECT_EQ(undo.status, 1);
  const CommandResult undone = run({"apply", "-", "-f", "FRESH.EXE"}, undo.out);  // from standard input
  EXPECT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(byteDifferences(original_, fresh()), "");
}

TEST_F(PatchCommands, ADryRunChecksAndListsButWritesNothing) {
  // The patch is made before the file is locked down. Without --dry-run, apply refuses a file that
  // has no write permission bit, so success here shows that a dry run does not ask for write
  // access.
  writeText(file("mod.json"), run({"diff", "ORIG.EXE", "MOD.EXE", "--format", "json"}).out);
  ASSERT_EQ(::chmod(file("FRESH.EXE").c_str(), 0444), 0);  // a dry run only reads
  const CommandResult dry = run({"apply", "mod.json", "-f", "FRESH.EXE", "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  // The listing has to equal that of a real run; just the closing line differs. The golden text is
  // cut at the last "12 changes", so an earlier line that happened to hold these words would stay
  // in, and the dry run's own closing line takes its place.
  const std::string listing = readText(std::string(TABULITH_GOLDEN_DIR) + "/apply.txt");
  EXPECT_EQ(dry.out, listing.substr(0, listing.rfind("12 changes")) +
                         "dry run: 12 changes checked against FRESH.EXE; nothing written\n");
  EXPECT_EQ(byteDifferences(original_, fresh()), "");
}

// Applied again, every change is in the file already: said in one line,
// nothing more written, status 0.
TEST_F(PatchCommands, ApplyingTwiceSaysThePatchIsInAndWritesNothingMore) {
  // The first apply is asserted because the rest has a meaning only if the file now holds the new
  // bytes.
  writeText(file("mod.json"), run({"diff", "ORIG.EXE", "MOD.EXE", "--format", "json"}).out);
  ASSERT_EQ(run({"apply", "mod.json", "-f", "FRESH.EXE"}).status, 0);
  const CommandResult again = run({"apply", "mod.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "");
  // FRESH.EXE holds the modded tables by now, yet the first line still reports the tables the
  // patch was made from and counts the 12 changes as made already. No change is listed by name,
  // since the third line speaks for them together.
  EXPECT_EQ(again.out, "mod.json: made from exactly the tables FRESH.EXE holds, 12 of its changes made already\n"
                       "mod.json: FRESH.EXE then holds exactly the tables the patch was made to give\n"
                       "mod.json: FRESH.EXE already holds the new bytes of every change: the patch is applied\n"
                       "0 changes written to FRESH.EXE\n");
  EXPECT_EQ(byteDifferences(modded_, fresh()), "");
}

// A file that holds some changes of a patch already (a machine that stopped
// during the write, another mod that made the same change): those are done,
// a line each, and the others are written; in reverse the same for the old
// bytes. A change that finds neither its old nor its new bytes still
// refuses the patch.
TEST_F(PatchCommands, AHalfWrittenPatchIsFinishedAndAHalfUndoneOneUndone) {
  const nlohmann::json mod = writeModPatch();
  // Asserted first because the parts below pick changes by index up to 11, and the expected counts
  // (5 made and 7 left, 3 undone and 9 left) add up to twelve.
  ASSERT_EQ(mod["changes"].size(), 12u);
  writePart("first.json", mod, {0, 1, 2, 3, 4});
  ASSERT_EQ(run({"apply", "first.json", "-f", "FRESH.EXE"}).status, 0);
  const std::vector<uint8_t> half = fresh();

  // The dry run comes before the real one, on the same half-patched file, so that the two listings
  // can be compared below and the file is shown to be still half patched in between.
  const CommandResult dry = run({"apply", "mod.json", "-f", "FRESH.EXE", "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(byteDifferences(half, fresh()), "");
  const CommandResult finished = run({"apply", "mod.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(finished.status, 0) << finished.err;
  EXPECT_EQ(finished.err, "");
  // One line for each change that was found in place, in the patch's order and counted from 1.
  // They are expected after the two lines about the tables and before the first change that is
  // written, the sixth, on Units 7.
  std::string done;
  for (int change = 1; change <= 5; ++change)
    done += "mod.json: change " + std::to_string(change) + ": already in the file\n";
  // rfind with a start of 0 can match at position 0 alone, so the comparison with 0 asks whether
  // the output starts with this text. The whole output is printed on failure because a bare
  // position would not help.
  EXPECT_EQ(finished.out.rfind("mod.json: made from exactly the tables FRESH.EXE holds, 5 of its changes made "
                               "already\nmod.json: FRESH.EXE then holds exactly the tables the patch was made to "
                               "give\n" +
                                   done + "Units 7 \"Mirage Scout\" ",
                               0),
            0u)
      << finished.out;
  EXPECT_NE(finished.out.find("\n7 changes written to FRESH.EXE\n"), std::string::npos) << finished.out;
  // Up to their closing lines the two outputs have to be the same text, the lines for changes
  // already made included. Both are cut at the count, 7, which the closing lines share.
  EXPECT_EQ(dry.out.substr(0, dry.out.find("dry run: 7 changes checked")),
            finished.out.substr(0, finished.out.find("7 changes written")));
  EXPECT_EQ(byteDifferences(modded_, fresh()), "");

  // Half undone: the rest is undone.
  writePart("last.json", mod, {9, 10, 11});
  ASSERT_EQ(run({"apply", "--reverse", "last.json", "-f", "FRESH.EXE"}).status, 0);
  // The file is fully patched except for the last three changes, which were undone just before.
  // The reverse run therefore finds the old bytes in changes 10 to 12 and the new ones in the
  // other nine.
  const CommandResult undone = run({"apply", "--reverse", "mod.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(undone.status, 0) << undone.err;
  EXPECT_NE(undone.out.find("mod.json: change 10: already undone in the file\n"
                            "mod.json: change 11: already undone in the file\n"
                            "mod.json: change 12: already undone in the file\n"),
            std::string::npos)
      << undone.out;
  EXPECT_NE(undone.out.find("\n9 changes written to FRESH.EXE\n"), std::string::npos) << undone.out;
  EXPECT_EQ(byteDifferences(original_, fresh()), "");

  // Half written, and one field holding neither: refused whole, the done
  // changes not counted among the refused.
  const nlohmann::json& sixth = mod["changes"][5];  // Units 7 Name code ref.
  // Starts from the half-patched bytes, so changes 1 to 5 are in place, 7 to 12 still have their
  // old bytes and the sixth field has neither. Read as a reference, 01020304 is 0x04030201, below
  // 0x32EC8500, so it leads to no place in the file and is shown as invalid.
  const std::vector<uint8_t> other = patched(half, sixth["offset"].get<int32_t>(), {0x01, 0x02, 0x03, 0x04});
  writeBytes(file("FRESH.EXE"), other);
  const CommandResult refused = run({"apply", "mod.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  // The brackets give the raw bytes: first what the file holds, then the patch's old and new ones,
  // taken from the patch itself here. The count is 1, although five more changes did not find
  // their old bytes either, because those hold the new ones.
  EXPECT_EQ(refused.err,
            "tabulith: mod.json: change 6: Units 7 \"<invalid ref>\" Name code ref. is <invalid ref> here; the "
            "patch expects Mirage Scout (-> DUNE2.EXE) [01020304, " +
                sixth["old"].get<std::string>() + " -> " + sixth["new"].get<std::string>() +
                "]\n"
                "tabulith: mod.json: 1 change refused; nothing written to FRESH.EXE\n");
  EXPECT_EQ(byteDifferences(other, fresh()), "");
  // With --force the mismatched field is written too. The result equals the modded file whole, so
  // the strange bytes leave no trace, and a change that is in place is still reported as such.
  const CommandResult forced = run({"apply", "mod.json", "-f", "FRESH.EXE", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(forced.out.find("mod.json: change 5: already in the file\n"), std::string::npos) << forced.out;
  EXPECT_EQ(byteDifferences(modded_, fresh()), "");
}

// Two mods that share a change: the second applies after the first, and
// each undoes on its own; either order ends with both whole.
TEST_F(PatchCommands, ASecondModSharingAChangeAppliesAfterTheFirst) {
  // Both parts hold the mod's change with index 5. It is the last of six in a.json and the first
  // of seven in b.json, which gives it the numbers 6 and 1 in the messages below.
  const nlohmann::json mod = writeModPatch();
  writePart("a.json", mod, {0, 1, 2, 3, 4, 5});
  writePart("b.json", mod, {5, 6, 7, 8, 9, 10, 11});
  for (const auto& [first, second] : {std::pair{"a.json", "b.json"}, std::pair{"b.json", "a.json"}}) {
    SCOPED_TRACE(first);
    // Each order needs an unpatched target; the pass before has left the file modded.
    writeBytes(file("FRESH.EXE"), original_);
    ASSERT_EQ(run({"apply", first, "-f", "FRESH.EXE"}).status, 0);
    const CommandResult after = run({"apply", second, "-f", "FRESH.EXE"});
    EXPECT_EQ(after.status, 0) << after.err;
    // The number depends on which patch comes second: 6 if that is a.json, 1 if it is b.json. The
    // names in the pairs are plain character pointers, so one side is made a std::string to
    // compare the text and not the addresses.
    EXPECT_NE(after.out.find(std::string(second) + ": change " + (second == std::string("a.json") ? "6" : "1") +
                             ": already in the file\n"),
              std::string::npos)
        << after.out;
    // The two parts together cover the twelve changes, so the file has to equal the modded one in
    // either order.
    EXPECT_EQ(byteDifferences(modded_, fresh()), "");
    // Each applied again, or both at once: nothing changes.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"apply", first, "-f", "FRESH.EXE"}, {"apply", first, second, "-f", "FRESH.EXE"}}) {
      const CommandResult again = run(args);
      EXPECT_EQ(again.status, 0) << again.err;
      EXPECT_NE(again.out.find("\n0 changes written to FRESH.EXE\n"), std::string::npos) << again.out;
      EXPECT_EQ(byteDifferences(modded_, fresh()), "");
    }
  }
  // The shared change is undone by the first reverse; the second finds it
  // undone already.
  ASSERT_EQ(run({"apply", "--reverse", "a.json", "-f", "FRESH.EXE"}).status, 0);
  // After a.json has been undone the shared field holds its old bytes, so here it counts as undone
  // and does not refuse the patch. The rest of b.json is then undone and the file is back at the
  // start.
  const CommandResult rest = run({"apply", "--reverse", "b.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(rest.status, 0) << rest.err;
  EXPECT_NE(rest.out.find("b.json: change 1: already undone in the file\n"), std::string::npos) << rest.out;
  EXPECT_EQ(byteDifferences(original_, fresh()), "");
}

// A change that two patches share counts once among the refused, whichever
// way round they go.
TEST_F(PatchCommands, ASharedChangeCountsOnceAmongTheRefused) {
  // The parts overlap in the mod's third change, which is change 3 of a.json and change 1 of
  // b.json. Both messages are expected, one for each patch, but the total has to say 1 because
  // they mean the same field.
  const nlohmann::json mod = writeModPatch();
  writePart("a.json", mod, {0, 1, 2});
  writePart("b.json", mod, {2, 3});
  // Units 2 Hit points (change 3 of the mod) holds neither its old nor its new bytes.
  const std::vector<uint8_t> other = patched(original_, 195956, {0x01, 0x02});
  // The bytes the target starts with, the whole command line and a name for the trace. The bytes
  // serve a second time at the end, as a refused run has to leave them as they were.
  struct Case {
    std::vector<uint8_t> bytes;
    std::vector<std::string> args;
    std::string name;
  };
  // For the forward case the other fields must hold their old bytes, for the reversed one their
  // new bytes, so that Hit points is the sole field that fails. 01 02 read lowest byte first is
  // 0x0201, the 513 in the messages, and neither 160 nor 200.
  const Case cases[] = {
      {other, {"apply", "a.json", "b.json", "-f", "FRESH.EXE"}, "applied"},
      {patched(modded_, 195956, {0x01, 0x02}),
       {"apply", "--reverse", "a.json", "b.json", "-f", "FRESH.EXE"},
       "reversed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(file("FRESH.EXE"), c.bytes);
    const CommandResult result = run(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("tabulith: a.json: change 3: Units 2 \"Dust Crawler\" Hit points is 513 here; "),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("tabulith: b.json: change 1: Units 2 \"Dust Crawler\" Hit points is 513 here; "),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("tabulith: a.json, b.json: 1 change refused; nothing written to FRESH.EXE\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(byteDifferences(c.bytes, fresh()), "");
  }
}

// Hex digits are read in either case: the mod's patch with every digit of
// its bytes and its digest in upper case applies as the patch does.
TEST_F(PatchCommands, UpperCaseHexDigitsReadAsLowerCase) {
  nlohmann::json patch = writeModPatch();
  // The cast comes first because toupper is undefined for negative values other than EOF. Digits
  // pass through unchanged, so a text such as 3200 reads the same afterwards.
  const auto upper = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  patch["old_tables_sha256"] = upper(patch["old_tables_sha256"]);
  // Guards the test itself: if no byte of the patch held a digit from a to f, upper case would
  // change nothing in the changes and the run would prove nothing about them.
  bool lettersSeen = false;
  for (nlohmann::json& change : patch["changes"]) {
    for (const char* key : {"old", "new"}) {
      const std::string bytes = change[key];
      lettersSeen = lettersSeen || bytes.find_first_of("abcdef") != std::string::npos;
      change[key] = upper(bytes);
    }
  }
  ASSERT_TRUE(lettersSeen);
  writeText(file("mod.json"), patch.dump());
  const CommandResult applied = run({"apply", "mod.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(applied.status, 0) << applied.err;
  expectGolden("apply.txt", applied.out);  // "made from exactly the tables": the digest matches
  EXPECT_EQ(byteDifferences(modded_, fresh()), "");
  const CommandResult undone = run({"apply", "--reverse", "mod.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(byteDifferences(original_, fresh()), "");
}

// New values that set would refuse are named before they are written: the
// patch's bytes go into the tables' fields as they are.
TEST_F(PatchCommands, ValuesSetWouldRefuseAreNamedAndWritten) {
  // Builds a change whose position and old bytes are right, taken from the demo image, so that the
  // new value is the one odd thing about it. The length of the field follows from the new digits,
  // two to a byte: ffffffff reads 4 old bytes, 3c00 reads 2.
  const auto change = [&](int32_t record, int32_t field, const std::string& name, const std::string& bytes) {
    const int32_t offset = fieldFileOffset({unitsSection, record, field});
    const std::vector<uint8_t> old(original_.begin() + offset,
                                   original_.begin() + offset + static_cast<int32_t>(bytes.size() / 2));
    return nlohmann::json{{"section", "Units"}, {"record", record},     {"field", name},
                          {"offset", offset},   {"old", hexBytes(old)}, {"new", bytes}};
  };
  // Changes 1, 3 and 4 are odd and change 2 is ordinary. Less 0x32EC8500, ffffffff is -854361345
  // as a signed number, and 0085ec32 is 0. In ff7f the byte ff is the 255 that the message names.
  const nlohmann::json patch = {
      {"tabulith-patch", 1},
      {"changes",
       {change(0, 3, "WSA file code ref.", "ffffffff"), change(1, 6, "Hit points", "3c00"),
        change(2, 31, "Movement type", "ff7f"), change(3, 3, "WSA file code ref.", "0085ec32")}}};
  writeText(file("odd.json"), patch.dump());
  const std::string warnings =
      "tabulith: warning: odd.json: change 1: Units record 0 WSA file code ref.: set would refuse the new value "
      "ffffffff (the reference leads to offset -854361345, outside the file); the patch writes it as it is\n"
      "tabulith: warning: odd.json: change 3: Units record 2 Movement type: set would refuse the new value ff7f "
      "(\"255\" is not one of: Foot, Tracked, Harvester, Wheeled, Flying, Slither); the patch writes it as it is\n";
  const CommandResult dry = run({"apply", "odd.json", "-f", "FRESH.EXE", "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  // The start of the text is compared, and it goes straight from change 1 to change 3, so a
  // warning about the ordinary change 2 between them would fail here. The warning for change 4 is
  // looked for on its own further down.
  EXPECT_EQ(dry.err.rfind(warnings, 0), 0u) << dry.err;
  const CommandResult applied = run({"apply", "odd.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(applied.status, 0) << applied.err;
  // A dry run and a real one have to give the same warnings, so that a user who tries a patch
  // first has seen what the real run will say.
  EXPECT_EQ(applied.err, dry.err);
  EXPECT_NE(applied.err.find("change 4: Units record 3 WSA file code ref.: set would refuse the new value 0085ec32 "
                             "(the reference leads to offset 0, which holds no text)"),
            std::string::npos)
      << applied.err;
  // Three lines for three odd values: nothing else may be said on standard error, and the warnings
  // do not stop the four changes from being written.
  EXPECT_EQ(std::count(applied.err.begin(), applied.err.end(), '\n'), 3) << applied.err;
  EXPECT_NE(applied.out.find("\n4 changes written to FRESH.EXE\n"), std::string::npos) << applied.out;
  // Undone: the old values are ones set gives, and nothing is said.
  const CommandResult undone = run({"apply", "--reverse", "odd.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(undone.err, "");
  EXPECT_EQ(byteDifferences(original_, fresh()), "");
}

// A file that differs from the patch's old bytes in one field: refused as a
// whole, or with --force written, that field included.
TEST_F(PatchCommands, ForceWritesOverBytesThatDifferFromThePatch) {
  writeText(file("mod.json"), run({"diff", "ORIG.EXE", "MOD.EXE", "--format", "json"}).out);
  const std::vector<uint8_t> other = patched(original_, 195956, {0x01, 0x02});  // Units 2 Hit points
  // One field of one change is made to differ, and it lies in the middle of the patch. Were
  // changes written as they were checked, the two before it would be in the file after the
  // refusal, and the whole-file comparison would show it.
  writeBytes(file("FRESH.EXE"), other);
  const CommandResult refused = run({"apply", "mod.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("change 3: Units 2 \"Dust Crawler\" Hit points is 513 here; the patch expects 160 "
                             "(-> 200) [0102, a000 -> c800]\n"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("1 change refused"), std::string::npos) << refused.err;
  EXPECT_EQ(byteDifferences(other, fresh()), "");

  const CommandResult forced = run({"apply", "mod.json", "-f", "FRESH.EXE", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  // The line shows what the file really held, 513, and not the 160 that the patch names as the old
  // value, so the user can see what was overwritten.
  EXPECT_NE(forced.out.find("Units 2 \"Dust Crawler\" Hit points: 513 -> 200\n"), std::string::npos) << forced.out;
  EXPECT_EQ(byteDifferences(modded_, fresh()), "");
}

// Six structure fields share the name "(building graphics)": the offset
// says which one a change means.
TEST_F(PatchCommands, TheOffsetTellsFieldsOfOneNameApart) {
  // The section and the field are written in another case than the tables use, so this also shows
  // that names match in any case. The offset is what picks one of the fields that bear the name.
  const std::string patch =
      "{\"tabulith-patch\": 1, \"changes\": [{\"section\": \"structures\", \"record\": 0, \"field\": \"(BUILDING "
      "graphics)\", \"offset\": 193999, \"old\": \"03\", \"new\": \"09\"}]}";
  // Checks that the patch's old byte is right for the demo file. If the demo data changed, this
  // would stop the test here and not let it fail as a refused patch.
  ASSERT_EQ(original_[193999], 0x03);  // Structures 0, slot 39
  const CommandResult result = run({"apply", "-", "-f", "FRESH.EXE"}, patch);
  EXPECT_EQ(result.status, 0) << result.err;
  // The expected file differs from the demo in this one byte, so a write to a field of the same
  // name at another offset would show.
  EXPECT_EQ(byteDifferences(patched(original_, 193999, {0x09}), fresh()), "");
}

// Every kind of bad patch: status 1, a message naming the change (or the
// document), nothing on standard output, and the file as it was.
TEST_F(PatchCommands, ABadPatchWritesNothingAndSaysWhy) {
  // A change that fits the demo file by itself: Cost of Units 1 from 9600, 150, to 9700, 151. Put
  // beside a bad change it shows that a good one is not written on its own, and given twice it
  // makes the repeated field.
  const std::string good =
      "{\"section\": \"Units\", \"record\": 1, \"field\": \"Cost\", \"offset\": 195872, \"old\": \"9600\", "
      "\"new\": \"9700\"}";
  // The message is a part of standard error that has to be found, not the whole of it, so a case
  // can name just the words that tell its reason from the others.
  struct Case {
    std::string name;
    std::string patch;
    std::string message;
  };
  // Mostly one fault to a case. Some numbers sit at a limit: record 27 is one past the last, 16
  // lists inside the outer object make 17 levels, and 5 << 20 blanks make a file over 4 MiB. A
  // text is cut after 60 bytes: 59 letters and a two-byte é would make 61, so the é is left out
  // whole.
  const Case cases[] = {
      {"not JSON", "{\"tabulith-patch\": 1, \"changes\": [", "mod.json: not JSON: parse error at line 1"},
      {"empty", "", "mod.json: not JSON: "},
      {"a number past a double", hitPointsPatch("offset", "1e999"), "mod.json: not JSON: number overflow"},
      {"not an object", "[]", "mod.json: not a patch: not a JSON object"},
      {"no version", "{\"changes\": []}", "\"tabulith-patch\" must be 1"},
      {"another version", "{\"tabulith-patch\": 2, \"changes\": []}", "\"tabulith-patch\" must be 1"},
      {"version as text", "{\"tabulith-patch\": \"1\", \"changes\": []}", "\"tabulith-patch\" must be 1"},
      {"no changes", "{\"tabulith-patch\": 1}", "\"changes\" must be a list"},
      {"changes not a list", "{\"tabulith-patch\": 1, \"changes\": {}}", "\"changes\" must be a list"},
      {"change not an object", "{\"tabulith-patch\": 1, \"changes\": [" + good + ", 7]}",
       "change 2: is not a JSON object"},
      {"unknown section", hitPointsPatch("section", "\"Vehicles\""),
       "change 1: \"section\" is \"Vehicles\", not \"Units\" or \"Structures\""},
      {"section missing", hitPointsPatch("section"), "change 1: has no \"section\""},
      {"unknown field", hitPointsPatch("field", "\"Armour\""), "change 1: \"field\" is \"Armour\", no field of Units"},
      {"field not text", hitPointsPatch("field", "6"), "change 1: \"field\" is 6, no field of Units"},
      {"record past the table", hitPointsPatch("record", "27"), "\"record\" is 27; Units has records 0 to 26"},
      {"negative record", hitPointsPatch("record", "-1"), "\"record\" is -1; Units has records 0 to 26"},
      {"fractional record", hitPointsPatch("record", "0.5"), "\"record\" is 0.5, not a whole number"},
      {"record as text", hitPointsPatch("record", "\"0\""), "\"record\" is \"0\", not a whole number"},
      {"huge record", hitPointsPatch("record", "18446744073709551615"), "not a whole number in range"},
      {"offset of another field", hitPointsPatch("offset", "195778"),
       "\"offset\" is 195778, but Units record 0 has \"Hit points\" at 195776"},
      {"offset outside the tables", hitPointsPatch("offset", "12"),
       "\"offset\" 12 lies outside the tables (193930 to 198189)"},
      {"offset past the tables", hitPointsPatch("offset", "228274"), "lies outside the tables"},
      {"odd number of digits", hitPointsPatch("new", "\"3c0\""), "\"new\" is \"3c0\", an odd number of hex digits"},
      {"not hex", hitPointsPatch("old", "\"zz00\""), "\"old\" is \"zz00\", not all hex digits"},
      {"bytes as a number", hitPointsPatch("new", "60"), "\"new\" is 60, not a text of hex digits"},
      {"too few bytes", hitPointsPatch("new", "\"3c\""), "\"new\" is \"3c\", 1 bytes for a field of 2"},
      {"too many bytes", hitPointsPatch("old", "\"32000000\""), "\"old\" is \"32000000\", 4 bytes for a field of 2"},
      {"old bytes not in the file", hitPointsPatch("old", "\"3300\""),
       "change 1: Units 0 \"Sandrunner\" Hit points is 50 here; the patch expects 51 (-> 60) [3200, 3300 -> 3c00]\n"},
      {"old bytes not in the file, and a value of no text",
       "{\"tabulith-patch\": 1, \"changes\": [{\"section\": \"Units\", \"record\": 0, \"field\": \"WSA file code "
       "ref.\", \"offset\": 195768, \"old\": \"fbe1ef32\", \"new\": \"f1e1ef32\"}]}",
       "change 1: Units 0 \"Sandrunner\" WSA file code ref. is RUNNER.WSA here; the patch expects \"\" (-> "
       "Sandrunner) [fce1ef32, fbe1ef32 -> f1e1ef32]\n"},
      {"one field twice", "{\"tabulith-patch\": 1, \"changes\": [" + good + ", " + good + "]}",
       "change 2: changes Units record 1 Cost again, as change 1 does"},
      {"a good change and a bad one", "{\"tabulith-patch\": 1, \"changes\": [" + good + ", {\"section\": \"Units\"}]}",
       "change 2: has no \"record\""},
      {"a good change and one at the offset of another field",
       "{\"tabulith-patch\": 1, \"changes\": [" + good +
           ", {\"section\": \"Units\", \"record\": 0, \"field\": \"Hit points\", \"offset\": 195778, \"old\": "
           "\"3200\", \"new\": \"3c00\"}]}",
       "change 2: \"offset\" is 195778, but Units record 0 has \"Hit points\" at 195776"},
      {"huge", "{\"tabulith-patch\": 1, \"changes\": []}" + std::string(5 << 20, ' '),
       "mod.json: larger than 4 MiB: not read"},
      // Only the whole number 1 is version 1.
      {"version as a fraction", "{\"tabulith-patch\": 1.0, \"changes\": []}", "\"tabulith-patch\" must be 1, not 1.0"},
      {"version with an exponent", "{\"tabulith-patch\": 1e0, \"changes\": []}", "must be 1, not 1e0"},
      {"version true", "{\"tabulith-patch\": true, \"changes\": []}", "\"tabulith-patch\" must be 1, not true"},
      {"version as a list", "{\"tabulith-patch\": [1], \"changes\": []}", "must be 1, not a list"},
      // Sections are named in full, in any case.
      {"a section's start", hitPointsPatch("section", "\"Unit\""), "\"section\" is \"Unit\", not \"Units\""},
      {"Struct", hitPointsPatch("section", "\"Struct\""), "\"section\" is \"Struct\", not"},
      {"an empty section", hitPointsPatch("section", "\"\""), "\"section\" is \"\", not"},
      // Values that are lists or objects are named by their kind.
      {"section a list", hitPointsPatch("section", "[[\"Units\"]]"), "\"section\" is a list, not \"Units\""},
      {"record an object", hitPointsPatch("record", "{\"a\": 1}"), "\"record\" is an object, not a whole number"},
      {"nested too deep",
       "{\"tabulith-patch\": 1, \"changes\": [{\"section\": " + std::string(50000, '[') + std::string(50000, ']') +
           "}]}",
       "mod.json: not a patch: lists and objects nested more than 16 deep"},
      {"nested 17 deep",
       "{\"tabulith-patch\": 1, \"changes\": [], \"x\": " + std::string(16, '[') + std::string(16, ']') + "}",
       "nested more than 16 deep"},
      // A key given twice, anywhere.
      {"a change's key twice", hitPointsPatch("new", "\"c800\", \"new\": \"ffff\""), "change 1: has \"new\" twice"},
      {"a key of the patch twice", "{\"tabulith-patch\": 1, \"changes\": [], \"changes\": []}",
       "mod.json: \"changes\" is given twice"},
      {"a key of about twice",
       "{\"tabulith-patch\": 1, \"about\": {\"title\": \"a\", \"title\": \"b\"}, \"changes\": []}",
       "mod.json: \"about\" has \"title\" twice"},
      {"a reader's key twice", "{\"tabulith-patch\": 1, \"changes\": [], \"x\": [{\"k\\u001b\": 1, \"k\\u001b\": 2}]}",
       "mod.json: \"k\\x1B\" is given twice in one object"},
      {"about not an object", "{\"tabulith-patch\": 1, \"about\": \"mine\", \"changes\": []}",
       "\"about\" is \"mine\", not an object"},
      {"a title not a text", "{\"tabulith-patch\": 1, \"about\": {\"title\": 7}, \"changes\": []}",
       "\"about\": \"title\" is 7, not a text"},
      {"a digest too short", "{\"tabulith-patch\": 1, \"old_tables_sha256\": \"8651\", \"changes\": []}",
       "\"old_tables_sha256\" is \"8651\", not a SHA-256 in 64 hex digits"},
      {"a digest of the result not hex",
       "{\"tabulith-patch\": 1, \"new_tables_sha256\": \"" + std::string(64, 'g') + "\", \"changes\": []}",
       "\"new_tables_sha256\" is \"" + std::string(60, 'g') + "\"..., not a SHA-256 in 64 hex digits"},
      // Bytes of the patch in messages are escaped: C1 controls as UTF-8,
      // DEL, and the parser's quote of what it read.
      {"a C1 control in a text",
       hitPointsPatch("section", "\"\xc2\x9b"
                                 "31m\""),
       "\"section\" is \"\\xC2\\x9B31m\""},
      {"DEL in a text", hitPointsPatch("field", "\"Hit\x7fpoints\""), "\"field\" is \"Hit\\x7Fpoints\""},
      {"an 8-bit CSI the parser quotes",
       "{\"a\":\"\x9b"
       "31m",
       "last read: '\\\"\\x9B'"},
      {"a long text cut", hitPointsPatch("section", "\"" + std::string(100, 'u') + "\""),
       "\"section\" is \"" + std::string(60, 'u') + "\"..., not"},
      // Cut before a letter, not inside it.
      {"a long text cut before a letter", hitPointsPatch("section", "\"" + std::string(59, 'u') + "\xc3\xa9u\""),
       "\"section\" is \"" + std::string(59, 'u') + "\"..., not"},
  };
  for (const Case& c : cases) {
    writeText(file("mod.json"), c.patch);
    // --force skips only the check of the old bytes: every other refusal
    // stands, and nothing of the patch is written.
    for (bool force : {false, true}) {
      // With --force these cases would be written and not refused, so they are left out of the
      // second pass. The choice goes by how the case's name begins: a new case about old bytes
      // needs the same beginning, or it fails under --force.
      if (force && c.name.starts_with("old bytes not in the file")) continue;
      SCOPED_TRACE(c.name + (force ? " (--force)" : ""));
      std::vector<std::string> args = {"apply", "mod.json", "-f", "FRESH.EXE"};
      if (force) args.push_back("--force");
      const CommandResult result = run(args);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
      // Goes through each byte of the message, since text from a patch could otherwise steer the
      // user's terminal. Just newlines and printable ASCII may come out. A byte from 0x80 up fails
      // on either kind of char: it is negative if signed, and not below 0x7F if unsigned.
      for (char byte : result.err) {
        ASSERT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7F)) << "byte " << int{static_cast<unsigned char>(byte)};
      }
      EXPECT_EQ(byteDifferences(original_, fresh()), "");
    }
  }
}

// The check of each change goes on after a failure, so all are listed.
TEST_F(PatchCommands, EveryFailedChangeIsListed) {
  // The first change has two faults, the second none, and the third expects old bytes the file
  // does not hold. A check that stopped at the first fault would miss the "new" of change 1 and
  // the whole of change 3.
  const std::string patch =
      "{\"tabulith-patch\": 1, \"changes\": ["
      "{\"section\": \"Units\", \"record\": 40, \"field\": \"Cost\", \"offset\": 0, \"old\": \"00\", \"new\": \"x\"},"
      "{\"section\": \"Units\", \"record\": 1, \"field\": \"Cost\", \"offset\": 195872, \"old\": \"9600\", "
      "\"new\": \"9700\"},"
      "{\"section\": \"Structures\", \"record\": 0, \"field\": \"Owner\", \"offset\": 193979, \"old\": \"00\", "
      "\"new\": \"01\"}]}";
  const CommandResult result = run({"apply", "-", "-f", "FRESH.EXE"}, patch);
  EXPECT_EQ(result.status, 1);
  // Three lines of reasons but 2 changes refused: the count is of changes, not of faults. The
  // bytes are read as values too: 3f has six bits set and is shown as six owners, 00 as (none) and
  // 01 as Harkonnen.
  EXPECT_EQ(result.err,
            "tabulith: standard input: change 1: \"record\" is 40; Units has records 0 to 26\n"
            "tabulith: standard input: change 1: \"new\" is \"x\", an odd number of hex digits\n"
            "tabulith: standard input: change 3: Structures 0 \"Bedrock Pad\" Owner is Harkonnen, Atreides, Ordos, "
            "Fremen, Sardaukar, Mercenary here; the patch expects (none) (-> Harkonnen) [3f, 00 -> 01]\n"
            "tabulith: standard input: 2 changes refused; nothing written to FRESH.EXE\n");
  EXPECT_EQ(byteDifferences(original_, fresh()), "");
}

// Of many failed changes the first 50 are listed, the rest counted.
TEST_F(PatchCommands, ManyFailedChangesListFiftyAndCountTheRest) {
  // The 70 changes have records 100 to 169, beyond the last record, 26, so each gives one line
  // with a number of its own.
  std::string patch = "{\"tabulith-patch\": 1, \"changes\": [";
  for (int i = 0; i < 70; ++i) {
    if (i > 0) patch += ", ";
    patch += "{\"section\": \"Units\", \"record\": " + std::to_string(100 + i) +
             ", \"field\": \"Cost\", \"offset\": 195872, \"old\": \"9600\", \"new\": \"9700\"}";
  }
  patch += "]}";
  const CommandResult result = run({"apply", "-", "-f", "FRESH.EXE"}, patch);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  // 50 reasons, the line that counts the other 20 and the total make 52 lines. Change 50 has
  // record 100 + 49 = 149, so the text below also shows that the list stops at the right change.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 52) << result.err;
  EXPECT_NE(result.err.find("tabulith: standard input: change 50: \"record\" is 149; Units has records 0 to 26\n"
                            "tabulith: ... and 20 more\n"
                            "tabulith: standard input: 70 changes refused; nothing written to FRESH.EXE\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(byteDifferences(original_, fresh()), "");
}

TEST_F(PatchCommands, ReverseUndoesAPatchFromThePatchAlone) {
  // The returned JSON is not needed here, just the file mod.json that the call leaves behind.
  writeModPatch();
  ASSERT_EQ(run({"apply", "mod.json", "-f", "FRESH.EXE"}).status, 0);
  // Looks at the way back without taking it: the file has to stay modded, and the listing is
  // compared with that of the real run below.
  const CommandResult dry = run({"apply", "--reverse", "mod.json", "-f", "FRESH.EXE", "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(byteDifferences(modded_, fresh()), "");
  const CommandResult undone = run({"apply", "--reverse", "mod.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(undone.status, 0) << undone.err;
  // The old and new values change places in the listing: the value the mod gave comes first and
  // the one it goes back to after the arrow.
  EXPECT_EQ(undone.out.rfind(
                "mod.json: undoing it leaves FRESH.EXE with exactly the tables the patch was made from\n"
                "Units 0 \"Sandrunner\" Prerequisites: Bedrock Pad, Wide Bedrock Pad, Grand Keep -> Troop Hall\n",
                0),
            0u)
      << undone.out;
  EXPECT_NE(undone.out.find("\n12 changes written to FRESH.EXE\n"), std::string::npos) << undone.out;
  // Each output is cut where its closing line begins, so the lines before it have to agree word
  // for word between the dry run and the real one.
  EXPECT_EQ(dry.out.substr(0, dry.out.find("dry run")), undone.out.substr(0, undone.out.find("12 changes")));
  EXPECT_EQ(byteDifferences(original_, fresh()), "");

  // Undone twice: the file holds the old bytes already.
  const CommandResult again = run({"apply", "--reverse", "mod.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(again.out, "mod.json: undoing it leaves FRESH.EXE with exactly the tables the patch was made from\n"
                       "mod.json: FRESH.EXE already holds the old bytes of every change: the patch is undone\n"
                       "0 changes written to FRESH.EXE\n");
  EXPECT_EQ(byteDifferences(original_, fresh()), "");

  // One field that holds neither: refused whole, or with --force written.
  const std::vector<uint8_t> other = patched(modded_, 195956, {0x01, 0x02});  // Units 2 Hit points
  // Starts from the modded file, since a reverse run looks for the patch's new bytes. The Hit
  // points of Units 2 then hold 513, neither the 200 that undoing expects nor the 160 it would put
  // back.
  writeBytes(file("FRESH.EXE"), other);
  const CommandResult refused = run({"apply", "--reverse", "mod.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(refused.status, 1);
  // The brackets are turned round for a reverse run: after the bytes found come the patch's new
  // ones, c800 for 200, and then its old ones, a000 for 160.
  EXPECT_EQ(refused.err,
            "tabulith: mod.json: change 3: Units 2 \"Dust Crawler\" Hit points is 513 here; undoing the patch "
            "expects 200 (-> 160) [0102, c800 -> a000]\n"
            "tabulith: mod.json: 1 change refused; nothing written to FRESH.EXE\n");
  EXPECT_EQ(byteDifferences(other, fresh()), "");
  const CommandResult forced = run({"apply", "--reverse", "mod.json", "-f", "FRESH.EXE", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(forced.out.find("mod.json: undoing it leaves FRESH.EXE with exactly the tables the patch was made from\n"),
            std::string::npos)
      << forced.out;
  EXPECT_NE(forced.out.find("Units 2 \"Dust Crawler\" Hit points: 513 -> 160\n"), std::string::npos) << forced.out;
  EXPECT_EQ(byteDifferences(original_, fresh()), "");
}

// Two halves of the mod (with one change in both) are the mod; a field
// that both change differently refuses both, whichever else is right.
TEST_F(PatchCommands, SeveralPatchesAreTakenAsOne) {
  const nlohmann::json mod = writeModPatch();
  ASSERT_EQ(mod["changes"].size(), 12u);
  // The mod's sixth change is in both halves with the same new bytes, so it is no conflict, and
  // the combined listing still has twelve changes.
  writePart("a.json", mod, {0, 1, 2, 3, 4, 5});
  writePart("b.json", mod, {5, 6, 7, 8, 9, 10, 11});
  const CommandResult both = run({"apply", "a.json", "b.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(both.status, 0) << both.err;
  // The golden listing starts with two lines about digests. The inner search finds the end of the
  // first, the outer one the end of the second, and one past that is where the lines of the
  // changes begin.
  const std::string listing = readText(std::string(TABULITH_GOLDEN_DIR) + "/apply.txt");
  // Without the two digest lines: these patches have neither.
  EXPECT_EQ(both.out, listing.substr(listing.find('\n', listing.find('\n') + 1) + 1));
  EXPECT_EQ(byteDifferences(modded_, fresh()), "");

  // The patches are given in the other order and one of them comes through standard input, to show
  // that files and "-" can be mixed and that the order does not matter to agreeing patches.
  const CommandResult undone = run({"apply", "--reverse", "b.json", "-", "-f", "FRESH.EXE"}, readText(file("a.json")));
  EXPECT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(byteDifferences(original_, fresh()), "");

  // A copy of the mod's third change that ends at c900, 201, and not at 200. In c.json it follows
  // a change that b.json holds with the same bytes, so one of the two agrees and the other
  // conflicts.
  nlohmann::json conflicting = mod["changes"][2];  // Units 2 Hit points, to 200 in the mod
  conflicting["new"] = "c900";
  writeText(file("c.json"),
            nlohmann::json{{"tabulith-patch", 1}, {"changes", {mod["changes"][6], conflicting}}}.dump());
  const CommandResult conflict = run({"apply", "a.json", "b.json", "c.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(conflict.status, 1);
  EXPECT_EQ(conflict.out, "");
  // The conflict names the two patches that disagree, with the number the change has in each,
  // while the total names the three that were given. The file holds the old bytes here, so there
  // is no line about a mismatch.
  EXPECT_EQ(conflict.err,
            "tabulith: conflict: a.json change 3 sets Units 2 \"Dust Crawler\" Hit points to 200, c.json change 2 "
            "to 201 [c800, c900]\n"
            "tabulith: a.json, b.json, c.json: 1 change refused; nothing written to FRESH.EXE\n");
  EXPECT_EQ(byteDifferences(original_, fresh()), "");

  // A bad patch among good ones: none is written.
  writeText(file("bad.json"), hitPointsPatch("old", "\"3300\""));
  // The bad patch expects 3300, 51, where the file holds 3200, 50. The changes of a.json would
  // fit, and they must not be written either, because the patches succeed or fail together.
  const CommandResult bad = run({"apply", "a.json", "bad.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err,
            "tabulith: bad.json: change 1: Units 0 \"Sandrunner\" Hit points is 50 here; the patch expects 51 (-> 60) "
            "[3200, 3300 -> 3c00]\n"
            "tabulith: a.json, bad.json: 1 change refused; nothing written to FRESH.EXE\n");
  // Wherever it stands among them, the good ones after it included.
  for (const std::vector<std::string>& order :
       {std::vector<std::string>{"bad.json", "a.json", "b.json"}, {"a.json", "bad.json", "b.json"}}) {
    SCOPED_TRACE(order[0] + " " + order[1] + " " + order[2]);
    std::vector<std::string> args = {"apply"};
    args.insert(args.end(), order.begin(), order.end());
    args.insert(args.end(), {"-f", "FRESH.EXE"});
    const CommandResult early = run(args);
    EXPECT_EQ(early.status, 1);
    EXPECT_EQ(early.out, "");
    EXPECT_NE(early.err.find("1 change refused; nothing written to FRESH.EXE\n"), std::string::npos) << early.err;
    EXPECT_EQ(byteDifferences(original_, fresh()), "");
  }
  // A lone brace is JSON that ends too early. It is given beside a file that does not exist, and
  // both are reported in one run, so reading goes on after the first patch that fails.
  writeText(file("broken.json"), "{");
  const CommandResult broken = run({"apply", "a.json", "broken.json", "missing.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("tabulith: broken.json: not JSON: "), std::string::npos) << broken.err;
  EXPECT_NE(broken.err.find("tabulith: missing.json: No such file or directory\n"), std::string::npos) << broken.err;
  // Standard input can be read just once, so naming it twice is wrong usage, with status 2, and
  // not a refused patch, which gives 1.
  EXPECT_EQ(run({"apply", "-", "-", "-f", "FRESH.EXE"}).status, 2);
  EXPECT_EQ(byteDifferences(original_, fresh()), "");
}

// A field that several patches change to different values is one refused
// change, named with each patch's value (the bytes after them tell apart
// values that read alike), whether or not the file holds its old bytes.
TEST_F(PatchCommands, AConflictNamesEachPatchsValueAndCountsOnce) {
  const nlohmann::json mod = writeModPatch();
  // A copy of one of the mod's changes with other new bytes. The place and the old bytes stay
  // right, so what fails is the disagreement between the patches and nothing else.
  const auto changed = [&](size_t index, const std::string& bytes) {
    nlohmann::json change = mod["changes"][index];
    change["new"] = bytes;
    return change;
  };
  writePart("a.json", mod, {0, 2, 4});  // 4: Units 5 Sidebar command #2, Move (01 00 -> 01 7f)
  writeText(file("c.json"), nlohmann::json{{"tabulith-patch", 1}, {"changes", {changed(2, "c900")}}}.dump());
  // The order in d.json differs from that in a.json: its change 1 is the sidebar command, its
  // change 2 the Hit points. A message that gave one number for both patches would be wrong here.
  writeText(file("d.json"),
            nlohmann::json{{"tabulith-patch", 1}, {"changes", {changed(4, "0180"), changed(2, "ca00")}}}.dump());
  const std::string hitPoints = "Units 2 \"Dust Crawler\" Hit points";
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::vector<std::string> patches;
    std::string err;
  };
  // In the second case Hit points has three different values. It gives one line against c.json and
  // one against d.json but counts once, and with the sidebar command the total is 2. In the third
  // case the field also holds 513, which adds a mismatch line for each patch while the total stays
  // 1.
  const Case cases[] = {
      {"two patches",
       original_,
       {"a.json", "c.json"},
       "tabulith: conflict: a.json change 2 sets " + hitPoints +
           " to 200, c.json change 1 to 201 [c800, c900]\n"
           "tabulith: a.json, c.json: 1 change refused; nothing written to FRESH.EXE\n"},
      {"three patches, and values that read alike",
       original_,
       {"a.json", "c.json", "d.json"},
       "tabulith: conflict: a.json change 2 sets " + hitPoints +
           " to 200, c.json change 1 to 201 [c800, c900]\n"
           "tabulith: conflict: a.json change 3 sets Units 5 \"Storm Lancer\" Sidebar command #2 to Move, d.json "
           "change 1 to Move [017f, 0180]\n"
           "tabulith: conflict: a.json change 2 sets " +
           hitPoints +
           " to 200, d.json change 2 to 202 [c800, ca00]\n"
           "tabulith: a.json, c.json, d.json: 2 changes refused; nothing written to FRESH.EXE\n"},
      {"a field in conflict that holds other bytes",
       patched(original_, 195956, {0x01, 0x02}),
       {"c.json", "a.json"},
       "tabulith: c.json: change 1: " + hitPoints +
           " is 513 here; the patch expects 160 (-> 201) [0102, a000 -> c900]\n"
           "tabulith: a.json: change 2: " +
           hitPoints +
           " is 513 here; the patch expects 160 (-> 200) [0102, a000 -> c800]\n"
           "tabulith: conflict: c.json change 1 sets " +
           hitPoints +
           " to 201, a.json change 2 to 200 [c900, c800]\n"
           "tabulith: c.json, a.json: 1 change refused; nothing written to FRESH.EXE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(file("FRESH.EXE"), c.bytes);
    // The patches go before -f in the order of the case, since the messages and the closing line
    // name them in the order given.
    std::vector<std::string> args = {"apply"};
    args.insert(args.end(), c.patches.begin(), c.patches.end());
    args.insert(args.end(), {"-f", "FRESH.EXE"});
    const CommandResult result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // The whole of standard error is compared, so the order of the lines counts too, and so would
    // an extra line about a change that is not in conflict.
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(byteDifferences(c.bytes, fresh()), "");
  }
}

// The texts a patch carries about itself and the digests of its tables are followed from diff
// through the file to what apply prints, on a fitting file, on one with other tables and on one
// with other bytes under --force.
TEST_F(PatchCommands, APatchSaysWhatItIsAndWhatItWasMadeFrom) {
  // The title holds an escape sequence, the author a letter outside ASCII and the description
  // quotes, the three kinds that JSON and the terminal treat differently.
  const CommandResult diff = run({"diff", "ORIG.EXE", "MOD.EXE", "--format", "json", "--title", "Tough\x1b[31m",
                                  "--author", "Ann \xc3\xa9", "--description", "More \"hit\" points"});
  ASSERT_EQ(diff.status, 1) << diff.err;
  const nlohmann::json patch = nlohmann::json::parse(diff.out);
  // Inside the patch the texts are kept exactly as given, the control character included. They are
  // made harmless to a terminal when apply prints them, not when they are stored.
  EXPECT_EQ(
      patch["about"],
      (nlohmann::json{{"title", "Tough\x1b[31m"}, {"author", "Ann \xc3\xa9"}, {"description", "More \"hit\" points"}}));
  // As sha256sum gives it for bytes 193930 to 198189 of the demo file.
  EXPECT_EQ(patch["old_tables_sha256"], "8651da85f19d205f70acf7efb61365b2222f52a99e3a5af5f700d73cc6cc3cd4");
  writeText(file("mod.json"), diff.out);
  // As apply shows them: the escape character and the quotes are escaped, the letter é stays
  // itself.
  const std::string heading = "mod.json: title: Tough\\x1B[31m\n"
                              "mod.json: author: Ann \xc3\xa9\n"
                              "mod.json: description: More \\\"hit\\\" points\n";
  const CommandResult dry = run({"apply", "mod.json", "-f", "FRESH.EXE", "--dry-run"});
  EXPECT_EQ(
      dry.out.rfind(heading + "mod.json: made from exactly the tables FRESH.EXE holds\n"
                              "mod.json: FRESH.EXE then holds exactly the tables the patch was made to give\nUnits 0 ",
                    0),
      0u)
      << dry.out;

  // Another version of the tables (a field no change touches differs).
  writeBytes(file("FRESH.EXE"), patched(original_, 196142, {0x09, 0x00}));  // Units 4 Cost
  // The digest does not match, but the Cost of Units 4 is in no change and each change finds its
  // old bytes. The digest alone informs and does not refuse, so the status is 0.
  const CommandResult other = run({"apply", "mod.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(other.out.rfind(heading + "mod.json: made from other tables than the ones FRESH.EXE holds; each change "
                                      "checks out field by field\n"
                                      "mod.json: FRESH.EXE then holds other tables than the ones the patch was made "
                                      "to give\nUnits 0 ",
                            0),
            0u)
      << other.out;
  // The expected file has the mod's changes and the odd Cost, 09 00, side by side: applying must
  // not bring the rest of the tables to what the patch's author had.
  EXPECT_EQ(byteDifferences(patched(modded_, 196142, {0x09, 0x00}), fresh()), "");
  const CommandResult undone = run({"apply", "mod.json", "-f", "FRESH.EXE", "--reverse"});
  EXPECT_NE(undone.out.find("mod.json: undoing it leaves FRESH.EXE with other tables than the ones the patch was made "
                            "from; each change checks out field by field\n"),
            std::string::npos)
      << undone.out;

  // A field of a change differs, written over with --force.
  writeBytes(file("FRESH.EXE"), patched(original_, 195956, {0x01, 0x02}));
  // Here the differing bytes belong to a change, so without --force the patch would be refused.
  // The line about the tables then gives the number of such changes in place of saying that they
  // check out.
  const CommandResult forced = run({"apply", "mod.json", "-f", "FRESH.EXE", "--force"});
  EXPECT_NE(forced.out.find("mod.json: made from other tables than the ones FRESH.EXE holds; 1 of its changes find "
                            "other bytes there (--force)\n"),
            std::string::npos)
      << forced.out;

  // A patch without these members says nothing of them.
  writeBytes(file("FRESH.EXE"), original_);
  writeText(file("old.json"), hitPointsPatch());
  const CommandResult old = run({"apply", "old.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(old.status, 0) << old.err;
  // Without a digest and without texts, the changes and the closing line are the whole output. The
  // closing line has "change" in the singular for one.
  EXPECT_EQ(old.out, "Units 0 \"Sandrunner\" Hit points: 50 -> 60\n1 change written to FRESH.EXE\n");

  // The text listing has no place to keep a title, so the option is refused as wrong usage with
  // status 2 and not dropped in silence.
  const CommandResult text = run({"diff", "ORIG.EXE", "MOD.EXE", "--title", "T"});
  EXPECT_EQ(text.status, 2);
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(text.err,
            "tabulith: --title, --author and --description go into a patch: give --format json (or markdown)\n");
}

// Letters in the patch's texts and in file names come out as they are, in
// UTF-8, or on a terminal outside UTF-8 as ASCII look-alikes; controls and
// bytes of no character stay escaped either way.
TEST_F(PatchCommands, LettersInMessagesAreLettersAndControlsStayEscaped) {
  // Three kinds of bytes: letters that are two bytes in UTF-8 (c3 89 for É, c3 ab for ë), the
  // control character c2 9b, which is valid UTF-8 too, and DEL. A rule that let through whatever
  // is valid UTF-8 would pass the control.
  const CommandResult diff = run({"diff", "ORIG.EXE", "MOD.EXE", "--format", "json", "--title", "\xc3\x89lite",
                                  "--author", "Zo\xc3\xab\xc2\x9b", "--description", "bad \x7f byte"});
  writeText(file("mod.json"), diff.out);
  writeBytes(file("D\xc3\xbcnen.EXE"), original_);
  const std::vector<std::string> args = {"apply", "mod.json", "-f", "D\xc3\xbcnen.EXE", "--dry-run"};
  const CommandResult utf8 = run(args);
  EXPECT_EQ(utf8.status, 0) << utf8.err;
  EXPECT_EQ(utf8.out.rfind("mod.json: title: \xc3\x89lite\n"
                           "mod.json: author: Zo\xc3\xab\\xC2\\x9B\n"
                           "mod.json: description: bad \\x7F byte\n"
                           "mod.json: made from exactly the tables D\xc3\xbcnen.EXE holds\n",
                           0),
            0u)
      << utf8.out;
  EXPECT_NE(utf8.out.find("dry run: 12 changes checked against D\xc3\xbcnen.EXE; nothing written\n"),
            std::string::npos);

  // The ASCII form is chosen through an overload of runTabulith that also takes the file openers,
  // so they are set up by hand: one that opens for reading alone and one with the default access.
  // CommandFiles takes the reading one first.
  PosixFileOpener writing;
  PosixFileOpener reading(AT_FDCWD, PosixFileOpener::Access::readOnly);
  CommandFiles files{reading, writing};
  // The calls below do not go through run(), so the change into the test's directory has to be
  // made here for the bare names to resolve. It covers the rest of the test.
  InDirectory inside(dir_.path());
  const CommandResult ascii = runTabulith(args, files, {}, {TextForm::ascii, TextForm::ascii});
  EXPECT_EQ(ascii.status, 0) << ascii.err;
  // Just the display changes: É, ë and ü come out as E, e and u, while the file is still opened
  // under its real name, or the status above would not be 0. The escaped controls look the same as
  // in the UTF-8 form.
  EXPECT_EQ(ascii.out.rfind("mod.json: title: Elite\n"
                            "mod.json: author: Zoe\\xC2\\x9B\n"
                            "mod.json: description: bad \\x7F byte\n"
                            "mod.json: made from exactly the tables Dunen.EXE holds\n",
                            0),
            0u)
      << ascii.out;
  const CommandResult missing =
      runTabulith({"dump", "-f", "\xc3\x89\x1b.EXE"}, files, {}, {TextForm::ascii, TextForm::ascii});
  EXPECT_EQ(missing.err, "tabulith: cannot open E\\x1B.EXE: there is no such file in the current directory\n");
}

// Texts that differ where the tables do not: a line each, notes in the
// patch, status 1; a patch written from them still changes only the tables.
TEST_F(PatchCommands, DiffSeesTextsThatDifferWhereTheTablesDoNot) {
  // The reverse of pointAt above: puts the four stored bytes together, lowest first, and takes off
  // 0x32EC8500. For the bytes fc e1 ef 32 of RUNNER.WSA that is 0x32EFE1FC less the base, 0x35CFC,
  // or 220412.
  auto textOffset = [&](int32_t section, int32_t record, int32_t field) {
    const auto at = static_cast<size_t>(fieldFileOffset({section, record, field}));
    // The top byte is cast before its shift because a byte is promoted to int, and one of 0x80 or
    // more moved up by 24 would not fit there.
    const uint32_t stored = original_[at] | original_[at + 1] << 8 | original_[at + 2] << 16 |
                            static_cast<uint32_t>(original_[at + 3]) << 24;
    return static_cast<int32_t>(stored - 0x32EC8500u);
  };
  const int32_t sandrunner = textOffset(0, 0, 1);  // Units 0 Name code ref.
  const int32_t runner = textOffset(0, 0, 3);      // Units 0 WSA file code ref.: RUNNER.WSA
  std::vector<uint8_t> renamed = original_;
  // The length is given because a constructor from a plain character pointer would stop at the
  // zero. Nine letters and the zero cover exactly the ten letters of "Sandrunner", whose own zero
  // after them is not touched, so the next text stays where it was.
  const std::string newName("Sandrider\0", 10);  // over "Sandrunner"
  std::copy(newName.begin(), newName.end(), renamed.begin() + sandrunner);
  renamed[static_cast<size_t>(runner)] = 'P';
  writeBytes(file("RENAMED.EXE"), renamed);

  // Not one byte of the tables differs, yet the status is 1: the files do show different names in
  // the game, and a 0 would hide that a patch cannot carry the difference.
  const CommandResult text = run({"diff", "ORIG.EXE", "RENAMED.EXE"});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out, "Units 0 \"Sandrunner\" Name code ref.: text at " + std::to_string(sandrunner) +
                          ": Sandrunner -> Sandrider (not in a patch)\n"
                          "Units 0 \"Sandrunner\" WSA file code ref.: text at " +
                          std::to_string(runner) + ": RUNNER.WSA -> PUNNER.WSA (not in a patch)\n");
  const CommandResult page = run({"diff", "ORIG.EXE", "RENAMED.EXE", "--format", "markdown"});
  EXPECT_EQ(page.status, 1);
  // The page says both things: that no field differs and which texts do. The full stops in the
  // names are escaped, as any character is that Markdown might act on.
  EXPECT_EQ(page.out, "No field differs.\n\nTexts that differ where the tables do not (a patch cannot carry them):\n\n"
                      "- Units 0 Sandrunner, Name code ref\\.: the text at " +
                          std::to_string(sandrunner) +
                          ": Sandrunner -> Sandrider\n"
                          "- Units 0 Sandrunner, WSA file code ref\\.: the text at " +
                          std::to_string(runner) + ": RUNNER\\.WSA -> PUNNER\\.WSA\n");
  const CommandResult json = run({"diff", "ORIG.EXE", "RENAMED.EXE", "--format", "json"});
  EXPECT_EQ(json.status, 1);
  const nlohmann::json patch = nlohmann::json::parse(json.out);
  EXPECT_EQ(patch["changes"].size(), 0u);
  ASSERT_EQ(patch["notes"].size(), 2u);
  // The note has two offsets: "offset" is where the field with the reference lies in the tables,
  // 195762, and "text_offset" is where the text itself lies, outside them.
  EXPECT_EQ(patch["notes"][0], (nlohmann::json{{"section", "Units"},
                                               {"record", 0},
                                               {"field", "Name code ref."},
                                               {"offset", 195762},
                                               {"text_offset", sandrunner},
                                               {"record_name", "Sandrunner"},
                                               {"old_text", "Sandrunner"},
                                               {"new_text", "Sandrider"}}));

  // A reference changed to a text that differs in the two files: the
  // change, and a note of the text it points at.
  std::vector<uint8_t> moved = renamed;
  const auto at = static_cast<size_t>(fieldFileOffset({0, 1, 1}));  // Units 1 Name code ref.
  // Gives Units 1 the reference of Units 0, four bytes as they are. One field of the tables
  // differs now, and it leads to a text that also differs between the files.
  std::copy_n(original_.begin() + static_cast<std::ptrdiff_t>(fieldFileOffset({0, 0, 1})), 4, moved.begin() + at);
  writeBytes(file("MOVED.EXE"), moved);
  const CommandResult both = run({"diff", "ORIG.EXE", "MOVED.EXE"});
  EXPECT_EQ(both.status, 1);
  // Units 1's name is at Units 0's offset now: one line for that text.
  EXPECT_EQ(both.out, "Units 1 \"Dune Skiff\" Name code ref.: Dune Skiff -> Sandrider\n" + text.out);

  // Applied, the patch writes the reference and nothing of the texts.
  const CommandResult patchOut = run({"diff", "ORIG.EXE", "MOVED.EXE", "--format", "json"});
  writeText(file("moved.json"), patchOut.out);
  const CommandResult applied = run({"apply", "moved.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(applied.status, 0) << applied.err;
  // The texts it cannot carry, a warning each; the tables are the ones the
  // patch was made to give all the same.
  const std::string notCarried = " (not in the patch: apply writes no text, change it in the file itself)\n";
  // The changed reference leads to the text at Units 0's offset, which FRESH.EXE still has as
  // "Sandrunner". Without the warnings the user would take the new name for applied.
  EXPECT_EQ(applied.err, "tabulith: warning: moved.json: note 1: Units 0 \"Sandrunner\" Name code ref.: the text at " +
                             std::to_string(sandrunner) + ": Sandrunner -> Sandrider" + notCarried +
                             "tabulith: warning: moved.json: note 2: Units 0 \"Sandrunner\" WSA file code ref.: the "
                             "text at " +
                             std::to_string(runner) + ": RUNNER.WSA -> PUNNER.WSA" + notCarried);
  EXPECT_NE(applied.out.find("moved.json: FRESH.EXE then holds exactly the tables the patch was made to give\n"),
            std::string::npos)
      << applied.out;
  // Built from the demo bytes and the four of the reference alone, so a text written by apply
  // would show as a difference.
  std::vector<uint8_t> expected = original_;
  std::copy_n(moved.begin() + static_cast<std::ptrdiff_t>(at), 4, expected.begin() + static_cast<std::ptrdiff_t>(at));
  EXPECT_EQ(byteDifferences(expected, fresh()), "");
}

// A patch from before the digest of the result, with the digest of its
// start only, applies as it did: no line of the result. A note is read as
// far as it is readable, its texts escaped, and refuses nothing.
TEST_F(PatchCommands, OlderPatchesApplyAndNotesAreShownEscaped) {
  nlohmann::json mod = writeModPatch();
  // Both members have to be there before they are erased, or the rest would test an ordinary patch
  // under the name of an older one.
  ASSERT_TRUE(mod.contains("new_tables_sha256"));
  ASSERT_TRUE(mod.contains("made_by"));
  mod.erase("new_tables_sha256");
  mod.erase("made_by");
  writeText(file("older.json"), mod.dump());
  const CommandResult older = run({"apply", "older.json", "-f", "FRESH.EXE"});
  EXPECT_EQ(older.status, 0) << older.err;
  EXPECT_EQ(older.err, "");
  const std::string listing = readText(std::string(TABULITH_GOLDEN_DIR) + "/apply.txt");
  // The second line of the golden listing speaks of the resulting tables, which this patch has no
  // digest for. The text is put together from the first line and from what follows the second.
  const size_t resultLine = listing.find('\n') + 1;
  std::string expected = listing.substr(0, resultLine) + listing.substr(listing.find('\n', resultLine) + 1);
  // The golden text names mod.json, 8 characters, where this run names older.json. The search
  // resumes at the place just replaced; that ends, because the new name does not contain the old
  // one.
  for (size_t at = 0; (at = expected.find("mod.json", at)) != std::string::npos;) expected.replace(at, 8, "older.json");
  EXPECT_EQ(older.out, expected);
  EXPECT_EQ(byteDifferences(modded_, fresh()), "");

  writeBytes(file("FRESH.EXE"), original_);
  // Three notes, from good to useless: one complete but with control characters in its texts, one
  // with a list as its record and the other members missing, and a number in place of an object.
  // The expected output has a question mark for what cannot be read and no line for the third.
  mod["notes"] = nlohmann::json::array({{{"section", "Units"},
                                         {"record", 3},
                                         {"record_name", "Q\x1b[2J"},
                                         {"field", "Name code ref."},
                                         {"text_offset", 220000},
                                         {"old_text", "a\x07"},
                                         {"new_text", "b\xc2\x9b"}},
                                        {{"section", "Units"}, {"record", nlohmann::json::array()}},
                                        7});
  writeText(file("notes.json"), mod.dump());
  const CommandResult noted = run({"apply", "notes.json", "-f", "FRESH.EXE", "--dry-run"});
  EXPECT_EQ(noted.status, 0) << noted.err;
  EXPECT_EQ(noted.err,
            "tabulith: warning: notes.json: note 1: Units 3 \"Q\\x1B[2J\" Name code ref.: the text at 220000: "
            "a\\x07 -> b\\xC2\\x9B (not in the patch: apply writes no text, change it in the file itself)\n"
            "tabulith: warning: notes.json: note 2: Units ? \"?\" ?: the text at ?: ? -> ? (not in the patch: apply "
            "writes no text, change it in the file itself)\n");
}

// Files the commands refuse: the editor's reasons, the file named, status
// 1 (diff: 2), and nothing changed.
TEST_F(PatchCommands, FilesThatCannotBeUsedAreRefusedWithTheReason) {
  writeText(file("mod.json"), hitPointsPatch());
  ASSERT_EQ(::mkdir(file("empty").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0644), 0);
  // Cut to 228280 bytes, six past the start of the signature at 228274, so the file reaches the
  // signature but ends inside it.
  writeBytes(file("SHORT.EXE"), std::vector<uint8_t>(original_.begin(), original_.begin() + 228280));
  writeBytes(file("READONLY.EXE"), original_);
  ASSERT_EQ(::chmod(file("READONLY.EXE").c_str(), 0444), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path has to leave room for its final zero, hence less than and not equal. A longer
  // temporary directory fails here and does not overrun the fixed array in the copy below.
  ASSERT_LT(file("sock").size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, file("sock").c_str(), file("sock").size() + 1);
  // Binding is what makes the socket appear in the directory. Its entry stays after the descriptor
  // is closed, so the commands find a socket with nobody behind it.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(sock);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // A directory stands for the DUNE2.EXE inside it, with or without a slash at the end, so "empty"
  // gives a message about empty/DUNE2.EXE. The long path is 250 letters and 10 more characters,
  // 260, over the limit of 255. For the patch argument a directory is simply an error.
  const Case cases[] = {
      {{"apply", "mod.json", "-f", "MISSING.EXE"},
       "tabulith: cannot open MISSING.EXE: there is no such file in the current directory\n"},
      {{"dump", "-f", "MISSING.EXE"},
       "tabulith: cannot open MISSING.EXE: there is no such file in the current directory\n"},
      {{"apply", "mod.json", "-f", "empty"}, "tabulith: cannot open empty/DUNE2.EXE: there is no such file\n"},
      {{"set", "-f", "fifo", "units", "0", "cost", "1"},
       "tabulith: cannot open fifo: it is not a regular file but a named pipe\n"},
      {{"get", "-f", "fifo", "units", "0", "cost"},
       "tabulith: cannot open fifo: it is not a regular file but a named pipe\n"},
      {{"dump", "-f", "/dev/null"},
       "tabulith: cannot open /dev/null: it is not a regular file but a character device\n"},
      {{"set", "-f", "/dev/zero", "units", "0", "cost", "1"},
       "tabulith: cannot open /dev/zero: it is not a regular file but a character device\n"},
      {{"get", "-f", "sock", "units", "0", "cost"},
       "tabulith: cannot open sock: it is not a regular file but a socket\n"},
      {{"apply", "mod.json", "-f", "sock"}, "tabulith: cannot open sock: it is not a regular file but a socket\n"},
      {{"dump", "-f", "empty/"}, "tabulith: cannot open empty/DUNE2.EXE: there is no such file\n"},
      {{"apply", "mod.json", "-f", "READONLY.EXE"},
       "tabulith: cannot open READONLY.EXE: it is marked read-only (no write permission bit is set)\n"},
      {{"apply", "mod.json", "-f", "SHORT.EXE"},
       "tabulith: SHORT.EXE is not version 1.07 of Dune II: it is 228280 bytes long, too short for the signature at "
       "offset 228274\n"},
      {{"apply", "missing.json", "-f", "FRESH.EXE"}, "tabulith: missing.json: No such file or directory\n"},
      {{"apply", "empty", "-f", "FRESH.EXE"}, "tabulith: empty: Is a directory\n"},
      {{"dump", "-f", std::string(250, 'x') + "/DUNE2.EXE"}, "the path is longer than 255 bytes\n"},
      {{"dump", "-f", "bad\x1b[2Jname"}, "tabulith: cannot open bad\\x1B[2Jname: there is no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const CommandResult result = run(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // diff: any file it cannot use is trouble (2, never "they differ"), and
  // the message names that file, OLD or NEW, and only it.
  const Case diffs[] = {
      {{"diff", "ORIG.EXE", "SHORT.EXE"},
       "tabulith: SHORT.EXE is not version 1.07 of Dune II: it is 228280 bytes long, too short for the signature at "
       "offset 228274\n"},
      {{"diff", "SHORT.EXE", "ORIG.EXE"},
       "tabulith: SHORT.EXE is not version 1.07 of Dune II: it is 228280 bytes long, too short for the signature at "
       "offset 228274\n"},
      {{"diff", "MISSING.EXE", "ORIG.EXE"},
       "tabulith: cannot open MISSING.EXE: there is no such file in the current directory\n"},
      {{"diff", "ORIG.EXE", "MISSING.EXE"},
       "tabulith: cannot open MISSING.EXE: there is no such file in the current directory\n"},
      {{"diff", "fifo", "MOD.EXE"}, "tabulith: cannot open fifo: it is not a regular file but a named pipe\n"},
      {{"diff", "MOD.EXE", "sock"}, "tabulith: cannot open sock: it is not a regular file but a socket\n"},
      {{"diff", "/dev/null", "MOD.EXE"},
       "tabulith: cannot open /dev/null: it is not a regular file but a character device\n"},
      {{"diff", "MOD.EXE", "empty"}, "tabulith: cannot open empty/DUNE2.EXE: there is no such file\n"},
  };
  // The message is compared whole here and not searched for, which is how it is shown that the
  // other file, a good one, is not blamed.
  for (const Case& c : diffs) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    const CommandResult result = run(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.message);
  }
  // A file only read may be read-only.
  EXPECT_EQ(run({"diff", "ORIG.EXE", "READONLY.EXE"}).status, 0);
  EXPECT_EQ(run({"get", "-f", "READONLY.EXE", "units", "0", "cost"}).out, "60\n");
  // The commands that just read, a dry run of apply among them, have to accept the file without a
  // complaint. The same file was refused above when apply meant to write.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"dump", "-f", "READONLY.EXE"},
                                               {"check", "-f", "READONLY.EXE"},
                                               {"apply", "mod.json", "-f", "READONLY.EXE", "--dry-run"}}) {
    const CommandResult reader = run(args);
    EXPECT_EQ(reader.status, 0) << args[0] << ": " << reader.err;
    EXPECT_EQ(reader.err, "") << args[0];
  }
  EXPECT_EQ(byteDifferences(original_, readBytes(file("READONLY.EXE"))), "");
  EXPECT_EQ(byteDifferences(original_, fresh()), "");
}

// The lock: a writer is refused while the editor or another writer holds
// the file (flock, exclusive); readers take no flock and read all the same.
TEST_F(PatchCommands, TheLockKeepsWritersApartAndLetsReadersRead) {
  writeText(file("mod.json"), hitPointsPatch());
  // An flock belongs to the open file and not to the process, so this descriptor stands in the way
  // of a command's own open of FRESH.EXE even if that comes from the same process. Opening for
  // reading is enough to take either kind of lock.
  const int held = ::open(file("FRESH.EXE").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);

  // The second pass turns the lock already held into a shared one through the same descriptor. A
  // writer has to be refused in both, which shows that it asks for an exclusive lock itself.
  for (int lock : {LOCK_EX, LOCK_SH}) {  // as the editor holds it; as an older reader did
    SCOPED_TRACE(lock == LOCK_EX ? "exclusive" : "shared");
    ASSERT_EQ(::flock(held, lock), 0);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"apply", "mod.json", "-f", "FRESH.EXE"},
                                                 {"set", "-f", "FRESH.EXE", "units", "0", "cost", "1"}}) {
      const CommandResult result = run(args);
      EXPECT_EQ(result.status, 1) << args[0];
      // The holder named is the test's own process, since it has the descriptor open. Its number
      // and name are worked out at run time for that reason.
      EXPECT_EQ(result.err, "tabulith: cannot open FRESH.EXE: it is locked by another program (process " +
                                std::to_string(::getpid()) + ", \"" + ownCommandName() + "\")\n");
    }
    const CommandResult dump = run({"dump", "-f", "FRESH.EXE", "--format", "json"});
    EXPECT_EQ(dump.status, 0) << dump.err;
    const std::string whole = run({"dump", "-f", "ORIG.EXE", "--format", "json"}).out;
    // The dumps of two files are compared from the "size" member on, leaving out what precedes it.
    // EXPECT_TRUE on a comparison keeps a failure short, where EXPECT_EQ would print both dumps
    // whole.
    EXPECT_TRUE(dump.out.substr(dump.out.find("\"size\"")) == whole.substr(whole.find("\"size\"")));
    EXPECT_EQ(run({"get", "-f", "FRESH.EXE", "units", "0", "cost"}).out, "60\n");
    EXPECT_EQ(run({"diff", "ORIG.EXE", "FRESH.EXE"}).status, 0);
    EXPECT_EQ(run({"apply", "mod.json", "-f", "FRESH.EXE", "--dry-run"}).status, 0);
  }
  ::close(held);
  EXPECT_EQ(byteDifferences(original_, fresh()), "");
  // The same command that was refused above succeeds once the descriptor is closed, so the lock
  // alone was the reason. The file is compared before this line because it is written here.
  EXPECT_EQ(run({"apply", "mod.json", "-f", "FRESH.EXE"}).status, 0);
}

}  // namespace
}  // namespace tabulith
