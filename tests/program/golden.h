#pragma once

#include <string>
#include <string_view>

namespace tabulith {

// Compares `actual` with the file tests/golden/`name`, whole. With
// TABULITH_UPDATE_GOLDEN=1 in the environment it writes `actual` there
// instead (and the test fails, so an update is never silent): look at the
// change with git diff before committing it.
void expectGolden(const std::string& name, std::string_view actual);

}  // namespace tabulith
