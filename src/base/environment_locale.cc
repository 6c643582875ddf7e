#include "base/environment_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

namespace tabulith {

namespace {

bool readEnvironmentLocale() {
  locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;  // a locale that is not installed: C
  const char* codeset = ::nl_langinfo_l(CODESET, locale);
  bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  ::freelocale(locale);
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
