/*
 * Runs the command line inside the test process and captures its output, and holds the file
 * helpers used around such runs. The overloads that take no files build openers on the real file
 * system and hand over to the first one, which turns the streams and the outcome into a
 * CommandResult. Relative paths follow the process's current directory, so InDirectory has to be
 * in place before the run and until its files are read by relative name.
 */
#include "support/command_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "cli/command_line.h"
#include "target/posix_file.h"

namespace tabulith {

CommandResult runTabulith(const std::vector<std::string>& args, CommandFiles& files, std::string_view input,
                          OutputForms forms) {
  // The pointers borrow the strings of `args`, so argv must not outlive them. The program name
  // takes slot 0: two arguments give argc 3.
  std::vector<const char*> argv = {"tabulith"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::istringstream in{std::string(input)};
  std::ostringstream out, err;
  const CommandLineOutcome outcome =
      runCommandLine(static_cast<int>(argv.size()), argv.data(), files, in, out, err, forms);
  CommandResult result;
  result.status = outcome.status;
  result.runsEditor = outcome.runsEditor;
  result.editorFile = outcome.editorFile.str();
  result.readOnly = outcome.readOnly;
  result.out = out.str();
  result.err = err.str();
  return result;
}

CommandResult runTabulith(const std::vector<std::string>& args, std::string_view input) {
  PosixFileOpener writing;
  PosixFileOpener reading(AT_FDCWD, PosixFileOpener::Access::readOnly);
  CommandFiles files{reading, writing};
  return runTabulith(args, files, input);
}

CommandResult runTabulith(const std::vector<std::string>& args, OutputForms forms) {
  PosixFileOpener writing;
  PosixFileOpener reading(AT_FDCWD, PosixFileOpener::Access::readOnly);
  CommandFiles files{reading, writing};
  return runTabulith(args, files, {}, forms);
}

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  // An empty file gives an empty vector; failing to open is what throws.
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string readText(const std::string& path) {
  const std::vector<uint8_t> bytes = readBytes(path);
  return {bytes.begin(), bytes.end()};
}

void writeText(const std::string& path, std::string_view text) { writeBytes(path, {text.begin(), text.end()}); }

// Holding the old directory as a descriptor, not a path, lets the way back work even if it is
// renamed meanwhile.
InDirectory::InDirectory(const std::string& directory) : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (previous_ < 0 || ::chdir(directory.c_str()) != 0) throw std::runtime_error("cannot enter " + directory);
}

InDirectory::~InDirectory() {
  // A destructor cannot throw, and going on in the wrong directory would send later relative paths
  // to other files.
  if (::fchdir(previous_) != 0) std::abort();
  ::close(previous_);
}

}  // namespace tabulith
