/*
 * Registers both commands; the switch's callbacks hold this object's address, so it must outlive
 * any use the table makes of them.
 */
#include "rules/win/rules_commands.h"

#include <utility>

#include "ui/command_table.h"

namespace rules::win {

RulesCommands::RulesCommands(ui::CommandTable& commands, std::function<void()> editRules) {
  commands.Add({cmdFiltersRules, std::move(editRules)});
  commands.Add({cmdRulesEnabled, [this] { rulesOn_ = !rulesOn_; }, nullptr,
                [this] { return rulesOn_; }});
}

}  // namespace rules::win
