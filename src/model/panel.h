#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tabulith {

// The four panels that can have the keyboard: the three lists that Left and
// Right move among, in that order, and the edit panel. Their order indexes
// the list positions of a run (indexOf) and the screen's panel layouts.
enum class Panel : int32_t { sections, records, fields, edit };
inline constexpr int32_t listPanelCount = 3;
inline constexpr int32_t panelCount = 4;
inline constexpr std::array<Panel, listPanelCount> listPanels = {Panel::sections, Panel::records, Panel::fields};

constexpr size_t indexOf(Panel panel) { return static_cast<size_t>(panel); }

// The rows of each panel's list window, by indexOf(Panel): the edit panel's
// at its largest (each of its editors takes as many as it needs).
inline constexpr std::array<int32_t, panelCount> panelWindowRows = {2, 15, 20, 7};

constexpr int32_t windowRows(Panel panel) { return panelWindowRows[indexOf(panel)]; }

}  // namespace tabulith
