// The commands of the capture rules (ids 1700-1799). Not built yet: their
// menu items and toolbar button stay disabled until each registers its entry.
#pragma once

namespace rules::win {

enum RulesCommand : int {
  cmdFiltersRules = 1700,
  cmdRulesEnabled,
};

}  // namespace rules::win
