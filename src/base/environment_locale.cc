#include "base/environment_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>
#include <string>

namespace tabulith {

namespace {

bool readEnvironmentLocale() {
  // The environment's LC_CTYPE is taken for the look and the program's own
  // put back. newlocale() and nl_langinfo_l() would leave it alone, but in
  // a statically linked glibc they give the C locale's codeset whatever
  // locale was made.
  const char* current = ::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  if (::setlocale(LC_CTYPE, "") == nullptr) return false;  // a locale that is not installed: C
  const char* codeset = ::nl_langinfo(CODESET);
  const bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  ::setlocale(LC_CTYPE, previous.c_str());
  return utf8;
}

}  // namespace

bool environmentLocaleIsUtf8() {
  // Loading a locale is a tenth of a short command's work; standard output,
  // standard error and the editor's terminal each ask.
  static const bool utf8 = readEnvironmentLocale();
  return utf8;
}

}  // namespace tabulith
