// The commands of the capture rules (ids 1700-1799): the rule editors and
// the "Rules Ena&bled" switch, which is on at every start and not stored.
#pragma once

#include <functional>

namespace ui { class CommandTable; }

namespace rules::win {

enum RulesCommand : int {
  cmdFiltersRules = 1700,
  cmdRulesEnabled,
};

class RulesCommands {
 public:
  // `editRules` opens the rule editors.
  RulesCommands(ui::CommandTable& commands, std::function<void()> editRules);

  bool RulesOn() const { return rulesOn_; }

 private:
  bool rulesOn_ = true;
};

}  // namespace rules::win
