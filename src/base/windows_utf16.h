#pragma once

#include <string>
#include <string_view>

namespace tabulith {

// Windows names files and arguments in UTF-16; the program's own strings
// are UTF-8. Bytes that are not UTF-8 become U+FFFD in the UTF-16 form, and
// a lone surrogate becomes U+FFFD in the UTF-8 one.
std::wstring toUtf16(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

}  // namespace tabulith
