#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "base/exit_status.h"
#include "base/text.h"
#include "cli/input_file.h"
#include "target/file_io.h"
#include "target/target_file.h"

namespace tabulith {

// How the commands open files: for reading with no lock of the editor's (a
// read lock over the bytes while they are read), for writing under the
// editor's exclusive lock, so that a writer is refused while the editor or
// another writer holds the file, and a reader never is.
struct CommandFiles {
  FileOpener& reading;
  FileOpener& writing;
  // What a command that reads "-" finds on standard input.
  StandardInput standardInput = StandardInput::readable;
};

enum class TargetAccess { read, write };

// The game file a command works on.
struct TargetPath {
  Text name;          // what the opener is given
  std::string shown;  // the same for messages, escaped
  // What resolveTargetPath's look at the name found, which the opener then
  // need not look again for.
  std::optional<NameLook> look;
};

// The file that -f PATH names: PATH itself, or the DUNE2.EXE in it when it
// is a directory; DUNE2.EXE in the current directory when `given` is empty
// and `defaulted` is set. False with the reason when it names no file this
// program can open (a path must fit 255 bytes).
bool resolveTargetPath(std::string_view given, bool defaulted, TargetPath& path, std::string& error);

enum class TargetOpening {
  opened,   // open, read whole, version 1.07
  refused,  // cannot be opened or is not version 1.07
  failed,   // a file operation failed
};

// Opens the file, reads it whole (TargetFile::readWholeFile: a reader under
// a read lock, so that it sees another command's or the editor's write whole
// or not at all; refused when another program holds a write lock through
// the wait), and checks that it is version 1.07 of DUNE2.EXE. Every
// value the command reads then comes from that one read. When it is refused
// or fails, the reason is on `errors`, naming the file (a writer's ends with
// "nothing written").
TargetOpening openCommandTarget(const TargetPath& path, TargetAccess access, CommandFiles& files, TargetFile& target,
                                std::ostream& errors);
// The command's exit status for an open that did not succeed.
inline int exitStatusOf(TargetOpening opening) { return opening == TargetOpening::refused ? exitRefused : exitFailed; }

// Closes a file that a command only read. False, with the report on
// `errors`, when a read past the first read or the close failed.
bool closeReadTarget(TargetFile& target, const TargetPath& path, std::ostream& errors);

// The report of the failure that `target` met, for standard error, and
// when nothing of it reached the file and `writing`, that nothing was
// written.
void reportFailure(const TargetFile& target, const TargetPath& path, bool writing, std::ostream& errors);

}  // namespace tabulith
