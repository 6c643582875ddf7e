// tabulith-mkdemo: writes a made-up DUNE2.EXE that tabulith accepts as
// version 1.07, so the editor can be tried without the game. An existing
// DUNE2.EXE is never replaced unless --force is given: it may be the user's
// real game file.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "demo_target.h"

#ifdef _WIN32
#include "base/windows_utf16.h"
#endif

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

// Names are UTF-8 on every system.
std::filesystem::path utf8Path(const std::string& name) { return std::u8string(name.begin(), name.end()); }

// The absolute name of what was written, for the message; the name as given
// when the directory cannot be resolved.
std::string shownPath(const std::string& directory) {
  std::error_code failed;
  const std::filesystem::path resolved = std::filesystem::canonical(utf8Path(directory), failed);
  if (failed) return tabulith::DemoTarget::targetPath(directory);
  const std::u8string name = resolved.u8string();
  return tabulith::DemoTarget::targetPath(std::string(name.begin(), name.end()));
}

std::string utf8Name(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

// Makes `directory` and each missing directory above it, as mkdir -p does,
// adding the ones made to `made`, the outermost first. False, with why, when
// one cannot be made or a name on the way is not a directory.
bool makeDirectories(const std::string& directory, std::vector<std::string>& made, std::string& error) {
  std::vector<std::filesystem::path> missing;  // the innermost first
  std::filesystem::path at = utf8Path(directory);
  if (!at.has_filename()) at = at.parent_path();  // "new/" is "new"
  while (!at.empty()) {
    std::error_code failed;
    const std::filesystem::file_status status = std::filesystem::status(at, failed);
    if (std::filesystem::is_directory(status)) break;
    if (std::filesystem::exists(status)) {
      error = utf8Name(at) + " is not a directory";
      return false;
    }
    if (status.type() != std::filesystem::file_type::not_found) {
      error = "cannot reach " + utf8Name(at) + ": " + failed.message();
      return false;
    }
    missing.push_back(at);
    const std::filesystem::path parent = at.parent_path();
    if (parent == at) break;
    at = parent;
  }
  for (auto path = missing.rbegin(); path != missing.rend(); ++path) {
    std::error_code failed;
    if (!std::filesystem::create_directory(*path, failed) && failed) {
      error = "cannot make the directory " + utf8Name(*path) + ": " + failed.message();
      return false;
    }
    made.push_back(utf8Name(*path));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* const* args = argv;
#ifdef _WIN32
  // The directory's name as typed, in UTF-8 as everywhere.
  const std::vector<std::string> arguments = tabulith::utf8Arguments();
  std::vector<const char*> utf8;
  for (const std::string& argument : arguments) utf8.push_back(argument.c_str());
  utf8.push_back(nullptr);
  if (arguments.size() == static_cast<size_t>(argc)) args = utf8.data();
#endif
  bool force = false;
  bool optionsEnded = false;
  std::string directory;
  bool haveDirectory = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = args[i];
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
      directory = args[i];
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
    std::error_code failed;
    if (!force && std::filesystem::exists(
                      std::filesystem::symlink_status(utf8Path(tabulith::DemoTarget::targetPath(directory)), failed))) {
      std::cerr << "tabulith-mkdemo: nothing was written. If that file is only an earlier demo file,\n"
                   "run again with --force to replace it; a real game file would be lost.\n";
    }
    return exitNotWritten;
  }
  std::cout << "Wrote the demo file " << shownPath(directory) << "\n";
  return exitWritten;
}
