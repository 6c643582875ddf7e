// The command line itself: no arguments and -f PATH leave the editor to
// run (and name its file), usage errors are refused with the usage and
// status 2, --help and --version; and the editor on a file -f names, whose
// messages name that file.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_program.h"
#include "cli/command_table.h"
#include "demo_target.h"
#include "support/command_run.h"
#include "support/memory_file.h"
#include "support/scripted_console.h"
#include "support/temp_dir.h"

namespace tabulith {
namespace {

TEST(CommandLine, NoArgumentsIsTheEditorOnDune2ExeHere) {
  const CommandResult result = runTabulith({});
  EXPECT_TRUE(result.runsEditor);
  EXPECT_EQ(result.editorFile, "DUNE2.EXE");
  EXPECT_EQ(result.out + result.err, "");
}

TEST(CommandLine, MinusFNamesTheEditorsFile) {
  TempDir dir;
  writeBytes(dir.file("GAME.EXE"), {1, 2, 3});
  ASSERT_EQ(::mkdir(dir.file("game").c_str(), 0755), 0);
  InDirectory inside(dir.path());
  struct Case {
    std::string path;
    std::string file;
  };
  // A directory stands for its DUNE2.EXE, whether or not it has one: the
  // editor then says it cannot open that.
  const Case cases[] = {{"GAME.EXE", "GAME.EXE"},
                        {"game", "game/DUNE2.EXE"},
                        {"game/", "game/DUNE2.EXE"},
                        {"missing/GAME.EXE", "missing/GAME.EXE"},
                        {dir.path(), dir.path() + "/DUNE2.EXE"}};
  for (const Case& c : cases) {
    const CommandResult result = runTabulith({"-f", c.path});
    EXPECT_TRUE(result.runsEditor) << c.path;
    EXPECT_EQ(result.editorFile, c.file);
    EXPECT_EQ(result.out + result.err, "");
  }
  const CommandResult tooLong = runTabulith({"-f", std::string(256, 'x')});
  EXPECT_FALSE(tooLong.runsEditor);
  EXPECT_EQ(tooLong.status, 1);
  EXPECT_NE(tooLong.err.find("longer than 255 bytes"), std::string::npos);
}

// -f "" names no file, for the editor and every command alike, even where a
// DUNE2.EXE lies in the current directory to be taken for it; the file is
// not touched. Every command of the command table has a case here.
TEST(CommandLine, AnEmptyPathIsRefusedEverywhere) {
  TempDir dir;
  const std::vector<uint8_t> demo = DemoTarget().bytes();
  writeBytes(dir.file("DUNE2.EXE"), demo);
  writeText(dir.file("mod.json"), "{\"tabulith-patch\": 1, \"changes\": []}");
  InDirectory inside(dir.path());
  writeText(dir.file("u.csv"), runTabulith({"dump", "--format", "csv", "--section", "units"}).out);
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"-f", ""}, 1},
      {{"set", "-f", "", "units", "0", "hit", "7"}, 1},
      {{"apply", "mod.json", "-f", ""}, 1},
      {{"apply", "mod.json", "-f", "", "--dry-run"}, 1},
      {{"get", "-f", "", "units", "0", "hit"}, 1},
      {{"-f", "", "get", "units", "0", "hit"}, 1},
      {{"dump", "-f", ""}, 1},
      {{"diff", "", "DUNE2.EXE"}, 2},
      {{"diff", "DUNE2.EXE", ""}, 2},
      {{"import", "u.csv", "-f", ""}, 1},
      {{"import", "u.csv", "-f", "", "--dry-run"}, 1},
      {{"check", "-f", ""}, 2},
      {{"check", "--format", "json", "-f", ""}, 2},
  };
  for (const CommandEntry& entry : commandTable()) {
    if (std::string_view(entry.name) == "fields") continue;  // it reads no game file
    EXPECT_TRUE(
        std::any_of(std::begin(cases), std::end(cases), [&](const Case& c) { return c.args.front() == entry.name; }))
        << entry.name << " has no case";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const CommandResult result = runTabulith(c.args);
    EXPECT_FALSE(result.runsEditor);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "tabulith: an empty path names no file\n");
  }
  EXPECT_EQ(readBytes(dir.file("DUNE2.EXE")), demo);
  // Without -f, DUNE2.EXE here it is.
  EXPECT_EQ(runTabulith({"set", "units", "0", "hit", "7"}).status, 0);
  EXPECT_NE(readBytes(dir.file("DUNE2.EXE")), demo);
}

// Each is refused with the reason, one line of usage and where the help is
// on standard error, nothing on standard output, status 2.
TEST(CommandLine, UsageErrorsAreRefusedWithTheUsage) {
  struct Case {
    std::vector<std::string> args;
    std::string reason;
    std::string usage;  // the line after the reason
  };
  const std::string program = "Usage: tabulith [-f PATH] [--read-only] [COMMAND]\nSee 'tabulith --help'.\n";
  const std::string dump =
      "Usage: tabulith dump [-f PATH] [--format text|json|csv] [--section units|structures]\nSee 'tabulith dump "
      "--help'.\n";
  const std::string diff = "Usage: tabulith diff [--format text|json|markdown] [--title TEXT] [--author TEXT] "
                           "[--description TEXT] OLD NEW\nSee "
                           "'tabulith diff --help'.\n";
  const std::string apply =
      "Usage: tabulith apply [-f PATH] [--dry-run] [--force] [--reverse] PATCH...\nSee 'tabulith apply --help'.\n";
  const std::string get =
      "Usage: tabulith get [-f PATH] [--value] [--format text|json] SECTION RECORD FIELD\nSee 'tabulith get --help'.\n";
  const std::string set = "Usage: tabulith set [-f PATH] SECTION RECORD FIELD VALUE\nSee 'tabulith set --help'.\n";
  const Case cases[] = {
      {{"bogus"}, "no command \"bogus\"", program},
      {{"dmup"}, "no command \"dmup\"; did you mean \"dump\"?", program},
      {{"-f", "GAME.EXE", "gte", "units"}, "no command \"gte\"; did you mean \"get\"?", program},
      {{"sit"}, "no command \"sit\"; did you mean \"set\"?", program},
      {{"--bogus"}, "The following argument was not expected: --bogus", program},
      {{"-f"}, "-f: 1 required PATH missing", program},
      {{"dump", "--format", "xml"}, "--format: xml not in {text,json,csv}", dump},
      {{"dump", "--section", "vehicles"}, "vehicles not in {units,structures}", dump},
      {{"dump", "extra"}, "The following argument was not expected: extra", dump},
      {{"diff", "A.EXE"}, "NEW is required", diff},
      {{"diff", "A.EXE", "B.EXE", "--format", "csv"}, "csv not in {text,json,markdown}", diff},
      {{"-f", "GAME.EXE", "diff", "A.EXE", "B.EXE"}, "diff takes no -f", diff},
      {{"apply"}, "PATCH is required", apply},
      {{"apply", "p.json", "--dry"}, "not expected: --dry; did you mean \"--dry-run\"?", apply},
      {{"--verison"}, "not expected: --verison; did you mean \"--version\"?", program},
      {{"dump", "--formt=json"}, "not expected: --formt=json; did you mean \"--format\"?", dump},
      {{"get", "--valeu", "units", "0", "cost"}, "not expected: --valeu; did you mean \"--value\"?", get},
      {{"get", "units", "0"}, "FIELD is required", get},
      {{"-f", "A.EXE", "get", "-f", "B.EXE", "units", "0", "cost"},
       "-f is given twice: once is enough, before the command or after it",
       get},
      {{"set", "units", "0", "cost"}, "VALUE is required", set},
      {{"set", "units", "0", "cost", "1", "2"}, "The following argument was not expected: 2", set},
      {{"dump", "diff"}, "The following argument was not expected: diff", dump},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " ... " + c.args.back());
    const CommandResult result = runTabulith(c.args);
    EXPECT_FALSE(result.runsEditor);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("tabulith: ", 0), 0u) << result.err;
    // The reason ends the first line: nothing is suggested but what the
    // case says.
    const std::string line = result.err.substr(0, result.err.find('\n'));
    EXPECT_TRUE(line.ends_with(c.reason)) << result.err;
    EXPECT_EQ(result.err.substr(line.size() + 1), c.usage);
  }
}

// -f PATH before the command is the command's -f PATH.
TEST(CommandLine, TheGameFileMayComeBeforeTheCommand) {
  TempDir dir;
  writeBytes(dir.file("MOD.EXE"), DemoTarget().bytes());
  const CommandResult before = runTabulith({"-f", dir.file("MOD.EXE"), "get", "units", "0", "cost"});
  EXPECT_EQ(before.status, 0) << before.err;
  EXPECT_EQ(before.out, "60\n");
  EXPECT_EQ(runTabulith({"-f", dir.file("MOD.EXE"), "set", "units", "0", "cost", "61"}).status, 0);
  EXPECT_EQ(runTabulith({"get", "-f", dir.file("MOD.EXE"), "units", "0", "cost"}).out, "61\n");
  const CommandResult here = runTabulith({"-f", dir.file("MOD.EXE"), "dump"});
  EXPECT_EQ(here.status, 0) << here.err;
  EXPECT_EQ(here.out.rfind(dir.file("MOD.EXE") + ": ", 0), 0u) << here.out.substr(0, 80);
}

// A patch given where a game file goes is refused with a word on apply;
// another file that is not 1.07 gets none.
TEST(CommandLine, APatchGivenAsAGameFileIsPointedToApply) {
  TempDir dir;
  InDirectory inside(dir.path());
  writeBytes(dir.file("DUNE2.EXE"), DemoTarget().bytes());
  writeText(dir.file("mod.json"), "\n  {\"tabulith-patch\": 1, \"changes\": []}\n");
  writeText(dir.file("notes.txt"), "a {brace} later\n");
  const std::string hint = "tabulith: mod.json looks like a patch: to write it into a game file, use tabulith apply "
                           "mod.json -f GAME.EXE\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"diff", "mod.json", "DUNE2.EXE"},
        std::vector<std::string>{"diff", "DUNE2.EXE", "mod.json"},
        std::vector<std::string>{"get", "-f", "mod.json", "units", "0", "cost"}}) {
    SCOPED_TRACE(args.front());
    const CommandResult result = runTabulith(args);
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find("mod.json is not version 1.07"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(hint), std::string::npos) << result.err;
  }
  const CommandResult other = runTabulith({"diff", "notes.txt", "DUNE2.EXE"});
  EXPECT_NE(other.err.find("notes.txt is not version 1.07"), std::string::npos) << other.err;
  EXPECT_EQ(other.err.find("patch"), std::string::npos) << other.err;
}

TEST(CommandLine, HelpAndVersion) {
  const CommandResult help = runTabulith({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  for (const char* command : {"dump", "diff", "apply", "get", "set"}) {
    EXPECT_NE(help.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
    const CommandResult own = runTabulith({command, "--help"});
    EXPECT_EQ(own.status, 0);
    EXPECT_NE(own.out.find(std::string("Usage: tabulith ") + command + " "), std::string::npos) << own.out;
    EXPECT_NE(own.out.find("Exit status"), std::string::npos) << own.out;
  }
  EXPECT_EQ(runTabulith({"-h"}).out, help.out);

  // The version the header bar shows, without its "v".
  const CommandResult version = runTabulith({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "tabulith " + programVersion.str().substr(1) + "\n");
}

// The help texts, wrapped, with every run of blanks and line ends made one
// blank.
std::string oneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank) {
      line += c;
    } else if (!line.empty() && line.back() != ' ') {
      line += ' ';
    }
  }
  return line;
}

// Every help fits an 80-column terminal: no line is longer, a description
// goes on under itself in the description column, and the wrapping loses
// no word.
TEST(CommandLine, EveryHelpFitsEightyColumns) {
  constexpr size_t descriptionColumn = 30;
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> texts;  // a few of the longest, as written
  };
  const Case cases[] = {
      {{"--help"},
       {"The commands read and change the tables from the command line: a mod becomes a patch file",
        "-f PATH The game file: a file, or a directory holding DUNE2.EXE",
        "diff Print the fields whose bytes differ between two game files"}},
      {{"dump", "--help"}, {"Only this table: units or structures (csv needs one)"}},
      {{"diff", "--help"}, {"Exit status: 0 nothing differs, 1 fields (or texts they point to) do, 2 trouble."}},
      {{"apply", "--help"},
       {"PATCH ... Patch files (from diff --format json), taken as one; - reads one from standard input",
        "Every change is checked first. Exit status: 0 all written (or, with --dry-run, checked); 1 refused, "
        "every failed change listed, nothing written; 2 a file operation failed, the file is as it was."}},
      {{"get", "--help"}, {"FIELD A field's name (any case, or the start of it), or its number"}},
      {{"import", "--help"},
       {"Exit status: 0 all written (or, with --dry-run, checked); 1 refused, every fault listed by row and "
        "column, nothing written; 2 a file operation failed, the file is as it was."}},
      {{"check", "--help"},
       {"choices and bits without a name, unit numbers past the table, record names holding control bytes"}},
      {{"set", "--help"},
       {"VALUE A number; a decimal file offset (references); a name or number (lists); names or numbers "
        "separated by commas, or none (houses, structures)",
        "Exit status: 0 written; 1 refused (the editor's message), nothing written; 2 a file operation "
        "failed, the file is as it was."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const CommandResult result = runTabulith(c.arguments);
    ASSERT_EQ(result.status, 0);
    std::istringstream lines(result.out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
      ++count;
      EXPECT_LE(line.size(), 80u) << line;
      // Options and commands start in column 3, the lines that go on with
      // their descriptions in the description column.
      if (line.rfind("   ", 0) == 0) {
        EXPECT_EQ(line.find_first_not_of(' '), descriptionColumn) << line;
      }
    }
    EXPECT_GT(count, 8);
    for (const std::string& text : c.texts) EXPECT_NE(oneLine(result.out).find(text), std::string::npos) << text;
  }
}

// The editor on a file that -f named: the opener is asked for that name,
// and the messages name it.
TEST(CommandLine, TheEditorsMessagesNameTheFileOpened) {
  const Text name = "games/dune/DUNE2.EXE";
  {
    MemoryFile file;
    MemoryFileOpener opener(file);
    opener.refuse(OpenFailure{OpenRefusal::missing, ENOENT, 0, std::nullopt});
    ScriptedConsole console;
    console.addKey('x');
    std::ostringstream errors;
    EXPECT_EQ(runProgram(console, opener, errors, name), exitRefused);
    ASSERT_EQ(opener.namesOpened().size(), 1u);
    EXPECT_EQ(opener.namesOpened()[0], name);
    EXPECT_EQ(console.screen().rowText(3).substr(0, 37), "Error opening \"games/dune/DUNE2.EXE\".");
    EXPECT_EQ(errors.str(), "tabulith: cannot open games/dune/DUNE2.EXE: there is no such file\n");
  }
  {
    DemoTarget demo;
    demo.setText(signatureOffset, "dune2.exe");
    MemoryFile file(demo.bytes());
    MemoryFileOpener opener(file);
    ScriptedConsole console;
    console.addKey('x');
    std::ostringstream errors;
    EXPECT_EQ(runProgram(console, opener, errors, name), exitRefused);
    EXPECT_EQ(errors.str().rfind("tabulith: games/dune/DUNE2.EXE is not version 1.07 of Dune II: ", 0), 0u)
        << errors.str();
  }
  {
    MemoryFile file(DemoTarget().bytes());
    file.failAlways(MemoryFile::Op::read, EIO);
    MemoryFileOpener opener(file);
    ScriptedConsole console;
    std::ostringstream errors;
    EXPECT_EQ(runProgram(console, opener, errors, name), exitFailed);
    EXPECT_EQ(errors.str(), "tabulith: read failed at offset 228274 of games/dune/DUNE2.EXE: Input/output error\n");
  }
}

}  // namespace
}  // namespace tabulith
