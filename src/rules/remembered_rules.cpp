#include "rules/remembered_rules.h"

#include <utility>

#include "text/lines.h"

namespace rules {

void RememberedRules::Remember(RuleSource& source, const CategoryExists& exists,
                               const Stamp& stamp) {
  std::string order = source.RuleOrder();
  std::map<std::string, Rule> rules;
  std::set<std::int64_t> categories;
  for (const std::string& name : RuleOrderNames(order)) {
    if (rules.count(name)) continue;
    std::optional<Rule> rule = source.FindRule(name);
    if (!rule) continue;
    if (const std::optional<std::int64_t> id = CategoryIdOf(text::TrimBlanks(rule->folderName));
        id && exists(*id))
      categories.insert(*id);
    rules.emplace(name, std::move(*rule));
  }
  order_ = std::move(order);
  rules_ = std::move(rules);
  categories_ = std::move(categories);
  stamp_ = stamp;
  known_ = true;
}

std::optional<Rule> RememberedRules::FindRule(const std::string& name) {
  const auto found = rules_.find(name);
  if (found == rules_.end()) return std::nullopt;
  return found->second;
}

}  // namespace rules
