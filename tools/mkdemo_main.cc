// tabulith-mkdemo: writes a made-up DUNE2.EXE that tabulith accepts as
// version 1.07, so the editor can be tried without the game. An existing
// DUNE2.EXE is never replaced unless --force is given: it may be the user's
// real game file.

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "demo_target.h"

namespace {

constexpr int exitWritten = 0;
constexpr int exitNotWritten = 1;
constexpr int exitUsage = 2;

void printUsage(std::ostream& out) {
  out << "Usage: tabulith-mkdemo [--force] [DIRECTORY]\n"
         "Writes a demo DUNE2.EXE with made-up unit and structure tables into\n"
         "DIRECTORY (the current directory by default; made, with any missing\n"
         "parents, when it does not exist), for trying tabulith without the game.\n"
         "\n"
         "  --force   replace an existing DUNE2.EXE (it may be your real game file)\n"
         "  --help    show this text\n";
}

// The absolute name of what was written, for the message; the name as given
// when the directory cannot be resolved.
std::string shownPath(const std::string& directory) {
  char resolved[PATH_MAX];
  if (::realpath(directory.c_str(), resolved) == nullptr) return tabulith::DemoTarget::targetPath(directory);
  return tabulith::DemoTarget::targetPath(resolved);
}

// Makes `directory` and each missing directory above it, as mkdir -p does,
// adding the ones made to `made`, the outermost first. False, with why, when
// one cannot be made or a name on the way is not a directory.
bool makeDirectories(const std::string& directory, std::vector<std::string>& made, std::string& error) {
  struct stat st {};
  if (::stat(directory.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    error = directory + " is not a directory";
    return false;
  }
  if (errno != ENOENT) {
    error = "cannot reach " + directory + ": " + std::strerror(errno);
    return false;
  }
  std::string parent = directory;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  const size_t slash = parent.rfind('/');
  parent = slash == std::string::npos ? "." : slash == 0 ? "/" : parent.substr(0, slash);
  if (!makeDirectories(parent, made, error)) return false;
  if (::mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
    error = "cannot make the directory " + directory + ": " + std::strerror(errno);
    return false;
  }
  made.push_back(directory);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool force = false;
  bool optionsEnded = false;
  std::string directory;
  bool haveDirectory = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnded && arg == "--help") {
      printUsage(std::cout);
      return exitWritten;
    }
    if (!optionsEnded && arg == "--force") {
      force = true;
    } else if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      std::cerr << "tabulith-mkdemo: unknown option " << arg << "\n";
      printUsage(std::cerr);
      return exitUsage;
    } else if (haveDirectory) {
      std::cerr << "tabulith-mkdemo: only one directory may be given\n";
      printUsage(std::cerr);
      return exitUsage;
    } else {
      directory = argv[i];
      haveDirectory = true;
    }
  }
  if (!haveDirectory) directory = ".";

  const tabulith::DemoTarget demo;
  std::string error;
  std::vector<std::string> made;
  if (!makeDirectories(directory, made, error)) {
    std::cerr << "tabulith-mkdemo: " << error << "; nothing was written\n";
    return exitNotWritten;
  }
  for (const std::string& name : made) std::cout << "Made the directory " << name << "\n";
  if (!demo.writeTo(directory, force, error)) {
    std::cerr << "tabulith-mkdemo: " << error << "\n";
    struct stat st {};
    if (!force && ::lstat(tabulith::DemoTarget::targetPath(directory).c_str(), &st) == 0) {
      std::cerr << "tabulith-mkdemo: nothing was written. If that file is only an earlier demo file,\n"
                   "run again with --force to replace it; a real game file would be lost.\n";
    }
    return exitNotWritten;
  }
  std::cout << "Wrote the demo file " << shownPath(directory) << "\n";
  return exitWritten;
}
