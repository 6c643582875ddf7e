#pragma once

#include <string>
#include <string_view>

namespace tabulith {

// Bytes from outside the program (the game file, another process's name,
// an argument, a patch's texts) made fit for a message: printable ASCII
// and every valid UTF-8 character that is no control stay as they are
// ("Zoë", "Dünen.EXE"), a backslash and a double quote get a backslash
// before them, and every other byte (C0 controls, DEL, C1 controls written
// in UTF-8, bytes of no valid UTF-8 character) is written \xNN, two
// upper-case hex digits. So no control code and nothing that ends a quoted
// text comes through. A terminal whose locale is not UTF-8 gets the
// characters above ASCII as ASCII stand-ins (cli/ascii_output.h), as every
// text of the program.
std::string escaped(std::string_view bytes);

// The same between double quotes, as messages quote a name or a word.
std::string escapedQuoted(std::string_view bytes);

}  // namespace tabulith
