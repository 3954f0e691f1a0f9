// The rules as the clip store keeps them: RULES rows in the order of the
// "RuleSeq" setting, read afresh at every call so edits count at once.
#pragma once

#include <string>
#include <vector>

#include "rules/rule_evaluation.h"
#include "store/database.h"

namespace rules {

class StoreRuleSource : public RuleSource {
 public:
  explicit StoreRuleSource(store::Database& db) : db_(db) {}
  // As much of "RuleSeq" as kRuleOrderBounds looks at.
  std::string RuleOrder() override;
  std::optional<Rule> FindRule(const std::string& name) override;

 private:
  store::Database& db_;
};

// ---- What the rule editors write ---------------------------------------------

enum class SaveRuleResult { Saved, NameTaken };

// Saves the row as one change. A new rule (`oldName` null) is inserted; an
// existing one is updated by its old name, which renames it when the row's
// name differs. Refused, with nothing written, when another rule already has
// the row's name (names compare exactly).
SaveRuleResult SaveRule(store::Database& db, const std::string* oldName, const Rule& rule);

// Deletes the rule's row; nothing happens when there is none.
void DeleteRule(store::Database& db, const std::string& name);

// The rule order of "RuleSeq", one name per entry.
std::vector<std::string> ReadRuleOrder(store::Database& db);
void WriteRuleOrder(store::Database& db, const std::vector<std::string>& names);

}  // namespace rules
