#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/command_target.h"

namespace tabulith {

// What one run of the command line gave.
struct CommandResult {
  int status = -1;
  bool runsEditor = false;
  std::string editorFile;
  bool readOnly = false;
  std::string out;
  std::string err;
};

// Runs the command line in this process as `tabulith ARGS...`, with `input`
// as standard input, on the program's own openers (the real file system)
// or on `files`; standard output and standard error take the texts in
// `forms` (ASCII as for a terminal of a locale that is not UTF-8).
CommandResult runTabulith(const std::vector<std::string>& args, std::string_view input = {});
CommandResult runTabulith(const std::vector<std::string>& args, CommandFiles& files, std::string_view input = {},
                          OutputForms forms = {});
CommandResult runTabulith(const std::vector<std::string>& args, OutputForms forms);

// The whole content of a file, and writing one.
std::vector<uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::string readText(const std::string& path);
void writeText(const std::string& path, std::string_view text);

// Runs the tests of one block inside `directory` and goes back after, so
// that paths and outputs name files as a user in that directory sees them.
class InDirectory {
 public:
  explicit InDirectory(const std::string& directory);
  ~InDirectory();
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  int previous_;
};

}  // namespace tabulith
