#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace tabulith {

// What the program's standard input is, for a command that reads a text
// from it: something to read, closed when the program started (/dev/null
// was put in its place, which would read as an empty text), or a directory
// (which reads as nothing at all).
enum class StandardInput { readable, closed, directory };

// Standard input as descriptor `fd` holds it; `wasClosed` when it was
// closed when the program started.
StandardInput standardInputOf(int fd, bool wasClosed);

// The whole text of a file a command reads besides the game file (a patch,
// a CSV table): the file `name`, or for "-" standard input, read from `in`
// unless `standardInput` says it cannot be. At most one byte past `limit`
// is read, so that a larger file is known to be too large without reading
// all of it. False with the reason when it cannot be read.
bool readInputText(const std::string& name, std::istream& in, StandardInput standardInput, size_t limit,
                   std::string& text, std::string& reason);

}  // namespace tabulith
