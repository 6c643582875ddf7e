#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tabulith {

// Windows names files and arguments in UTF-16; the program's own strings
// are UTF-8. Bytes that are not UTF-8 become U+FFFD in the UTF-16 form, and
// a lone surrogate becomes U+FFFD in the UTF-8 one.
std::wstring toUtf16(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

// The process's arguments as the user typed them, in UTF-8, the program's
// name first (from GetCommandLineW: the C runtime's argv holds them in the
// ANSI code page, which cannot hold every name).
std::vector<std::string> utf8Arguments();

}  // namespace tabulith
