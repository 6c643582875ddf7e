#pragma once

namespace tabulith {

// True if the character set of the locale the environment names (LC_ALL,
// LC_CTYPE, LANG) is UTF-8. A locale that is not installed counts as C.
// The process's own locale is left alone. The locale is loaded once, at
// the first call: the environment a process started with is the one it
// keeps.
bool environmentLocaleIsUtf8();

}  // namespace tabulith
