#include "base/environment_locale.h"

namespace tabulith {

// Windows has no locale in the environment to follow: the program sets its
// console's output code page to UTF-8 for as long as it runs (and puts the
// old one back), and writes UTF-8 into files and pipes as everywhere.
bool environmentLocaleIsUtf8() { return true; }

}  // namespace tabulith
