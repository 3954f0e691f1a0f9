/*
 * Reads and writes capture rules in the database: one RULES row per rule, and the order as a
 * single text setting. StoreRuleSource serves evaluation, while the free functions serve the
 * editors. Rows and order are written separately, so saving, renaming or deleting a rule leaves
 * the order text as it was until WriteRuleOrder is called.
 */
#include "rules/rule_store.h"

#include <iterator>

#include "rules/rule_editing.h"

namespace rules {

std::string StoreRuleSource::RuleOrder() {
  return store::ReadSettingPart(db_, "RuleSeq", kRuleOrderBounds.maxBytes);
}

std::optional<Rule> StoreRuleSource::FindRule(const std::string& name) {
  // A rule that cannot be read is skipped like a missing one: one bad row
  // must not stop the rules after it, nor the capture. A busy store is no
  // fault of the row: skipping it would let a later rule decide.
  try {
    store::Statement query = db_.Prepare("SELECT * FROM RULES WHERE Name=?");
    query.BindText(1, name);
    if (!query.Step()) return std::nullopt;
    auto column = [&query](const char* columnName) {
      // Columns are looked up by name because SELECT * fixes no order. A missing column reads as
      // empty text; without Logic, for example, the rule loads but RuleMatches never accepts it.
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
    // The exception passes through EvaluateRules, so the caller gets no outcome rather than one
    // chosen by a lower rule.
    if (error.Busy()) throw;
    return std::nullopt;
  }
}

namespace {

bool RuleExists(store::Database& db, const std::string& name) {
  store::Statement query = db.Prepare("SELECT 1 FROM RULES WHERE Name=?");
  query.BindText(1, name);
  return query.Step();
}

}  // namespace

SaveRuleResult SaveRule(store::Database& db, const std::string* oldName, const Rule& rule) {
  store::Savepoint change(db);
  // The lookup is skipped when the name is unchanged, as the rule's own row would be found and
  // reported as taken. This return comes before any write.
  if ((!oldName || *oldName != rule.name) && RuleExists(db, rule.name))
    return SaveRuleResult::NameTaken;
  // The name the row has before the update. For a new rule it is already the final name, so both
  // cases share the insert and update below.
  const std::string& current = oldName ? *oldName : rule.name;
  // A row deleted behind the editor's back is made again rather than lost.
  store::Statement insert = db.Prepare("INSERT OR IGNORE INTO RULES (Name) VALUES (?)");
  insert.BindText(1, current);
  insert.Step();
  store::Statement update = db.Prepare(
      "UPDATE RULES SET Name=?,Field1=?,Op1=?,Val1=?,Field2=?,Op2=?,Val2=?,Logic=?,"
      "FolderName=?,Prompt=?,PasteWin=?,RepSrc=?,RepNew=? WHERE Name=?");
  // The order has to follow the placeholders: 13 column values, then the current name for the
  // WHERE clause as the 14th. Renaming "A" to "B" binds "B" first and "A" last.
  const std::string* values[] = {&rule.name,       &rule.field1, &rule.op1,      &rule.val1,
                                 &rule.field2,     &rule.op2,    &rule.val2,     &rule.logic,
                                 &rule.folderName, &rule.prompt, &rule.pasteWin, &rule.repSrc,
                                 &rule.repNew,     &current};
  // SQLite numbers parameters from 1, hence the shift from the array index.
  for (int i = 0; i < static_cast<int>(std::size(values)); ++i) update.BindText(i + 1, *values[i]);
  update.Step();
  // Reached only after both statements have run; an exception in either leaves the function
  // without committing.
  change.Commit();
  return SaveRuleResult::Saved;
}

// The name may remain in "RuleSeq", where evaluation skips it because FindRule returns nothing.
void DeleteRule(store::Database& db, const std::string& name) {
  store::Statement del = db.Prepare("DELETE FROM RULES WHERE Name=?");
  del.BindText(1, name);
  del.Step();
}

std::vector<std::string> ReadRuleOrder(store::Database& db) {
  // Reads under the same byte limit as RuleOrder, so names beyond the bounds are absent here.
  // Writing this result back with WriteRuleOrder removes them from the setting.
  return ParseRuleOrder(store::ReadSettingPart(db, "RuleSeq", kRuleOrderBounds.maxBytes));
}

// Replaces the whole setting, so the caller passes the complete order, not just the names that
// changed.
void WriteRuleOrder(store::Database& db, const std::vector<std::string>& names) {
  store::WriteSetting(db, "RuleSeq", FormatRuleOrder(names));
}

}  // namespace rules
