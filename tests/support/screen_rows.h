#pragma once

#include <cstddef>
#include <string>

namespace tabulith {

// What the tests expect of screen cells, as ProgramSession's readable
// cells give them.

// `text` with blanks after it up to `width` characters; a longer text is
// left whole.
std::string padded(std::string text, size_t width);

// One row of the open edit panel, columns 15 to 66: its double frame's
// edges around a blank, `text` and the blanks after it.
std::string panelRow(const std::string& text);

}  // namespace tabulith
