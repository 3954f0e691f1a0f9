// The rules as the clip store keeps them: RULES rows in the order of the
// "RuleSeq" setting, read afresh at every call so edits count at once.
#pragma once

#include "rules/rule_evaluation.h"
#include "store/database.h"

namespace rules {

class StoreRuleSource : public RuleSource {
 public:
  explicit StoreRuleSource(store::Database& db) : db_(db) {}
  std::string RuleOrder() override;
  std::optional<Rule> FindRule(const std::string& name) override;

 private:
  store::Database& db_;
};

}  // namespace rules
