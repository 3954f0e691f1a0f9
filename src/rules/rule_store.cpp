#include "rules/rule_store.h"

namespace rules {

std::string StoreRuleSource::RuleOrder() { return store::ReadSetting(db_, "RuleSeq"); }

std::optional<Rule> StoreRuleSource::FindRule(const std::string& name) {
  // A rule that cannot be read is skipped like a missing one: one bad row
  // must not stop the rules after it, nor the capture. A busy store is no
  // fault of the row: skipping it would let a later rule decide.
  try {
    store::Statement query = db_.Prepare("SELECT * FROM RULES WHERE Name=?");
    query.BindText(1, name);
    if (!query.Step()) return std::nullopt;
    auto column = [&query](const char* columnName) {
      const int index = store::ColumnIndexByName(query, columnName);
      return index < 0 ? std::string() : query.ColumnText(index);
    };
    Rule rule;
    rule.name = column("Name");
    rule.field1 = column("Field1");
    rule.op1 = column("Op1");
    rule.val1 = column("Val1");
    rule.field2 = column("Field2");
    rule.op2 = column("Op2");
    rule.val2 = column("Val2");
    rule.logic = column("Logic");
    rule.folderName = column("FolderName");
    rule.prompt = column("Prompt");
    rule.pasteWin = column("PasteWin");
    rule.repSrc = column("RepSrc");
    rule.repNew = column("RepNew");
    return rule;
  } catch (const store::StoreError& error) {
    if (error.Busy()) throw;
    return std::nullopt;
  }
}

}  // namespace rules
