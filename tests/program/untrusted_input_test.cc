// What comes from outside the program as the command line shows it:
// arguments and paths escaped in every message (CLI11's usage errors and
// the editor's reports included), paths in JSON that parse back to the very
// bytes, sections named in full, and the file's texts on a terminal of a
// locale that is not UTF-8 as printable ASCII.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "demo_target.h"
#include "support/command_run.h"
#include "support/memory_file.h"
#include "support/scripted_console.h"
#include "support/temp_dir.h"

namespace tabulith {
namespace {

// Empty when `text` holds printable ASCII and line ends alone, else the
// first other byte.
std::string firstUnprintable(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c != '\n' && (byte < 0x20 || byte >= 0x7F)) return "byte " + std::to_string(byte);
  }
  return "";
}

TEST(UntrustedInput, UsageErrorsShowTheArgumentsEscaped) {
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  const Case cases[] = {
      {{"diff", "a", "b", "c\x1b]0;owned\a\x1b[2J"},
       "tabulith: The following argument was not expected: c\\x1B]0;owned\\x07\\x1B[2J\n"},
      {{"dump", "--format", "\x1b[31m"}, "tabulith: --format: \\x1B[31m not in {text,json,csv}\n"},
      {{"\x9b"
        "31m"},
       "tabulith: no command \"\\x9B31m\"\n"},
      {{"set", "units", "0", "cost", "1", "\xc2\x9b"},
       "tabulith: The following argument was not expected: \\xC2\\x9B\n"},
      {{"apply", "p.json", "--\x7f"}, "\\x7F"},
      {{"dump", "--section", "units\ttab"}, "units\\x09tab not in {units,structures}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const CommandResult result = runTabulith(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Usage: tabulith"), std::string::npos) << result.err;
    EXPECT_EQ(firstUnprintable(result.err), "") << result.err;
  }
}

// The editor's report of a failed file operation names the path escaped.
TEST(UntrustedInput, TheEditorsFailureReportShowsThePathEscaped) {
  MemoryFile file(DemoTarget().bytes());
  file.failAlways(MemoryFile::Op::read, EIO);
  MemoryFileOpener opener(file);
  ScriptedConsole console;
  std::ostringstream errors;
  EXPECT_EQ(runProgram(console, opener, errors, Text("e\x1b[31mRED\x1b]0;pwned\a")), exitFailed);
  EXPECT_EQ(errors.str(),
            "tabulith: read failed at offset 228274 of e\\x1B[31mRED\\x1B]0;pwned\\x07: Input/output error\n");
}

class UntrustedFiles : public ::testing::Test {
 protected:
  UntrustedFiles() { writeBytes(dir_.file("DUNE2.EXE"), DemoTarget().bytes()); }

  CommandResult run(const std::vector<std::string>& args, OutputForms forms = {}) {
    InDirectory inside(dir_.path());
    return runTabulith(args, forms);
  }

  TempDir dir_;
};

// A section is its whole name in any case, never a start of one.
TEST_F(UntrustedFiles, ASectionIsNamedInFull) {
  struct Case {
    std::string section;
    std::string answer;  // the output, or the message when it is refused
  };
  const Case cases[] = {
      {"units", "150\n"},
      {"UNITS", "150\n"},
      {"Units", "150\n"},
      {"structures", "20\n"},
      {"u", "tabulith: DUNE2.EXE: no section \"u\": units or structures\n"},
      {"", "tabulith: DUNE2.EXE: no section \"\": units or structures\n"},
      {"unit", "no section \"unit\""},
      {"struct", "no section \"struct\""},
      {"units ", "no section \"units \""},
      {"unitsx", "no section \"unitsx\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.section + "\"");
    const CommandResult result = run({"get", c.section, "1", "cost"});
    if (c.answer.back() == '\n' && c.answer.find("tabulith:") == std::string::npos) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.out, c.answer);
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_NE(result.err.find(c.answer), std::string::npos) << result.err;
    }
  }
}

// The path a JSON dump names is a JSON string that reads back as the very
// bytes of the path, whatever control bytes it holds.
TEST_F(UntrustedFiles, APathInJsonReadsBackAsItsBytes) {
  for (const std::string name : {"tab\there", "line\nfeed", "esc\x1b[31mape", "quote\"and\\back", "del\x7f",
                                 "c1\xc2\x9b"
                                 "31m",
                                 "\xe2\x95\x9b"}) {
    SCOPED_TRACE(name);
    writeBytes(dir_.file(name), DemoTarget().bytes());
    const CommandResult dump = run({"dump", "--format", "json", "-f", name});
    ASSERT_EQ(dump.status, 0) << dump.err;
    // No control byte, DEL or C1 control (C2 80 to C2 9F) comes out raw.
    for (size_t i = 0; i < dump.out.size(); ++i) {
      const auto byte = static_cast<unsigned char>(dump.out[i]);
      ASSERT_TRUE(byte >= 0x20 || byte == '\n') << "byte " << int{byte} << " at " << i;
      ASSERT_NE(byte, 0x7F) << "at " << i;
      ASSERT_FALSE(byte == 0xC2 && static_cast<unsigned char>(dump.out[i + 1]) < 0xA0) << "a C1 control at " << i;
    }
    EXPECT_EQ(nlohmann::json::parse(dump.out)["file"], name);
  }
}

// Record names holding the bytes of C1 controls in UTF-8: 0xBE is "╛", E2
// 95 9B; 0xBC "╝" ends in 0x9D (OSC), 0xBD "╜" in 0x9C (ST).
TEST_F(UntrustedFiles, TextsOnATerminalOfAnotherLocaleAreAscii) {
  DemoTarget demo;
  const int32_t at = DemoTarget::defaultSize + 16;
  demo.resize(static_cast<size_t>(at) + 32);
  demo.setText(at, "\xbe"
                   "31mX\xbc\xbd\x82\x1b\x7f\xe1");
  demo.setFieldRefOffset(0, 0, 1, at);  // Units 0's name
  demo.setText(at + 16, "\xbe"
                        "31mY");
  demo.setFieldRefOffset(0, 1, 1, at + 16);  // and Units 1's
  writeBytes(dir_.file("DUNE2.EXE"), demo.bytes());
  const OutputForms ascii{TextForm::ascii, TextForm::ascii};

  const CommandResult utf8 = run({"get", "units", "0", "name code ref."});
  EXPECT_EQ(utf8.out, "\u255b31mX\u255d\u255c\u00e9\u2190\u2302\u00df\n");
  const CommandResult got = run({"get", "units", "0", "name code ref."}, ascii);
  EXPECT_EQ(got.out, "+31mX++e<^B\n");

  // Standard error too: the names of the records that fit.
  const CommandResult ambiguousUtf8 = run({"get", "units", "\u255b31m", "cost"});
  EXPECT_EQ(ambiguousUtf8.status, 1);
  EXPECT_NE(ambiguousUtf8.err.find("0 (\u255b31mX"), std::string::npos) << ambiguousUtf8.err;
  const CommandResult ambiguousAscii = run({"get", "units", "\u255b31m", "cost"}, ascii);
  EXPECT_NE(ambiguousAscii.err.find("fits several in Units; give the number of one: 0 (+31mX++e<^B), 1 (+31mY)"),
            std::string::npos)
      << ambiguousAscii.err;

  for (const std::vector<std::string>& args : {std::vector<std::string>{"dump"},
                                               {"dump", "--format", "json"},
                                               {"dump", "--format", "csv", "--section", "units"}}) {
    SCOPED_TRACE(args.back());
    const CommandResult result = run(args, ascii);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("+31mX++e<^B"), std::string::npos) << args.back();
    for (char c : result.out + result.err) ASSERT_LT(static_cast<unsigned char>(c), 0x80);
  }
  for (const CommandResult* result : {&got, &ambiguousAscii}) {
    for (char c : result->out + result->err) ASSERT_LT(static_cast<unsigned char>(c), 0x80);
  }
}

}  // namespace
}  // namespace tabulith
