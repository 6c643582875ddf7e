/*
 * Keeps the fixed help texts as pairs of lines, every line padded to typeHelpWidth, so that one
 * written over another covers it to the end.
 */
#include "schema/value_names.h"

namespace tabulith {

namespace {
constexpr TypeHelpLines help(const char* first, const char* second) {
  return {Text(first).paddedTo(typeHelpWidth), Text(second).paddedTo(typeHelpWidth)};
}
}  // namespace

const Text blankHelpLine = Text().paddedTo(typeHelpWidth);

// Entries carry no key of their own: position alone tells them apart, so inserting or reordering
// one shifts what every later index finds.
const std::array<TypeHelpLines, 11> TypeHelp = {{
    help("", ""),
    help("Single byte (0,255)", ""),
    help("Double byte (-32768,32767)", ""),
    help("Reference to 0-terminated string.", "Give decimal offset in \"DUNE2.EXE\"."),
    help("Ownership. Press space to select or", "deselect a side."),
    help("Sidebar command. Select one from", "the list."),
    help("Movement type.  Select one from the", "list."),
    help("Weapon type. Select one from the", "list."),
    help("Build grid. Select a build grid", "from the list."),
    help("Construction option. Select one", "unit from the list."),
    help("Prerquisite structures. Press space", "to select or deselect a structure."),
}};

}  // namespace tabulith
