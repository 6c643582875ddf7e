#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "base/text.h"
#include "target/file_io.h"
#include "target/target_file.h"

namespace tabulith {

// Exit statuses of the commands (diff has its own: 0 same, 1 different,
// 2 trouble).
inline constexpr int exitCommandDone = 0;
// The file cannot be opened or is not version 1.07, a patch or a value is
// refused: nothing was written.
inline constexpr int exitCommandRefused = 1;
// A usage error, or a file operation failed; a command that writes has put
// the file back as it was.
inline constexpr int exitCommandFailed = 2;

// How the commands open files: for reading under a shared lock, for writing
// under the editor's exclusive lock, so a writer is refused while anyone
// else holds the file and a reader while a writer does.
struct CommandFiles {
  FileOpener& reading;
  FileOpener& writing;
};

enum class TargetAccess { read, write };

// The game file a command works on.
struct TargetPath {
  Text name;          // what the opener is given
  std::string shown;  // the same for messages, escaped
};

// The file that -f PATH names: PATH itself, or the DUNE2.EXE in it when it
// is a directory; DUNE2.EXE in the current directory when `given` is empty
// and `defaulted` is set. False with the reason when it names no file this
// program can open (a path must fit 255 bytes).
bool resolveTargetPath(std::string_view given, bool defaulted, TargetPath& path, std::string& error);

// Opens the file and checks that it is version 1.07 of DUNE2.EXE. On a
// refusal writes the editor's reason, naming the file, to `errors` and
// returns false. A failed read or size query throws FileFailure, as every
// file operation does.
bool openCommandTarget(const TargetPath& path, TargetAccess access, CommandFiles& files, TargetFile& target,
                       std::ostream& errors);

// The report of a failed file operation on the file at `path`.
std::string failureReport(const FileFailure& failure, const TargetPath& path);

}  // namespace tabulith
