#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace tabulith {

// The whole text of a file a command reads besides the game file (a patch,
// a CSV table): the file `name`, or standard input for "-". At most one
// byte past `limit` is read, so that a larger file is known to be too large
// without reading all of it. False with the reason when it cannot be read.
bool readInputText(const std::string& name, std::istream& in, size_t limit, std::string& text, std::string& reason);

}  // namespace tabulith
