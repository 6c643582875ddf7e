#pragma once

#include <string>
#include <string_view>

namespace tabulith {

// Bytes from outside the program (the game file, another process's name)
// made fit for a message on any terminal, in any locale: printable ASCII
// stays as it is, a backslash and a double quote get a backslash before
// them, and every other byte is written \xNN (two upper-case hex digits).
// So no control code, no byte above 127 and nothing that ends a quoted
// text comes through.
std::string escaped(std::string_view bytes);

// The same between double quotes, as messages quote a name or a word.
std::string escapedQuoted(std::string_view bytes);

}  // namespace tabulith
