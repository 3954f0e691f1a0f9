/*
 * Checks the way of a rule from the editing form to its stored row and back, and then into the
 * database. RuleFromForm and FormFromRule convert between the two shapes, CheckRuleForm names the
 * first control that stops a save, and further helpers turn replacement lists and the rule order
 * between stored text and what is edited. These tests are mostly tables of cases, where each case
 * edits a fresh valid form or supplies a text and states the exact result. The store tests at the
 * end run against a new database file and compare whole rows, so an unwanted change in another
 * column shows too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rules/replacement.h"
#include "rules/rule_editing.h"
#include "rules/rule_store.h"
#include "store/database.h"
#include "store_test_support.h"

namespace {

using rules::FormControl;
using rules::ListPair;
using rules::Rule;
using rules::RuleForm;

// Every column of a row in table order, for one comparison per case.
std::vector<std::string> Columns(const Rule& r) {
  // The order here must match the table's, because the store tests compare this list with rows
  // from SELECT *.
  return {r.name,  r.field1,     r.op1,    r.val1,     r.field2, r.op2,   r.val2,
          r.logic, r.folderName, r.prompt, r.pasteWin, r.repSrc, r.repNew};
}

// A form that saves: a Text rule filed into category 7.
RuleForm Valid() {
  // The cases start from this form and change a few members, so it has to pass CheckRuleForm
  // unchanged. Otherwise a case could fail for a reason it does not name.
  RuleForm form;
  form.name = "Phones";
  form.field1 = 0;
  form.op1 = 0;
  form.val1 = "tel";
  form.categoryId = 7;
  return form;
}

TEST(RulesEditing, FormBecomesTheRow) {
  const struct {
    const char* what;
    std::function<void(RuleForm&)> edit;
    std::vector<std::string> row;
  } cases[] = {
      {"one condition",
       [](RuleForm&) {},
       {"Phones", "0", "0", "tel", "-", "-", "", "0", "7", "0", "", "", ""}},
      {"value kept as typed",
       [](RuleForm& f) { f.val1 = "  a b  "; },
       {"Phones", "0", "0", "  a b  ", "-", "-", "", "0", "7", "0", "", "", ""}},
      {"kind field takes no operation",
       [](RuleForm& f) {
         // Field 6 is a kind field. Its op1 of -1, meaning nothing selected, is written as "-" in
         // the operation column.
         f.field1 = 6;
         f.op1 = -1;
         f.val1.clear();
       },
       {"Phones", "6", "-", "", "-", "-", "", "0", "7", "0", "", "", ""}},
      {"And with a second text condition",
       [](RuleForm& f) {
         // The logic column, eighth in the row, becomes "1" for And, "2" for Or and "0" when
         // neither is ticked.
         f.andOn = true;
         f.field2 = 2;
         f.op2 = 1;
         f.val2 = "x.com";
       },
       {"Phones", "0", "0", "tel", "2", "1", "x.com", "1", "7", "0", "", "", ""}},
      {"Or with a kind field",
       [](RuleForm& f) {
         f.orOn = true;
         f.field2 = 7;
       },
       {"Phones", "0", "0", "tel", "7", "-", "", "2", "7", "0", "", "", ""}},
      {"second condition left over without And or Or",
       [](RuleForm& f) {
         // With neither And nor Or ticked, all three leftovers are dropped: field2 and op2 are
         // stored as "-" and val2 as an empty text.
         f.field2 = 2;
         f.op2 = 1;
         f.val2 = "x";
       },
       {"Phones", "0", "0", "tel", "-", "-", "", "0", "7", "0", "", "", ""}},
      {"every action ticked",
       [](RuleForm& f) {
         f.prompt = true;
         f.paste = true;
         f.pasteWindow = "Untitled - Notepad";
         f.replace = true;
         f.repSrc = "a\rb\r";
         f.repNew = "1\r\r";
       },
       {"Phones", "0", "0", "tel", "-", "-", "", "0", "7", "1", "Untitled - Notepad", "a\rb\r",
        "1\r\r"}},
      {"unticked boxes switch their actions off",
       [](RuleForm& f) {
         // The texts are filled in but paste and replace stay unticked, so the row gets empty
         // columns. The row has no column for the ticks themselves, and a text left there would
         // tick the box again on opening.
         f.pasteWindow = "Untitled - Notepad";
         f.repSrc = "a\r";
         f.repNew = "b\r";
       },
       {"Phones", "0", "0", "tel", "-", "-", "", "0", "7", "0", "", "", ""}},
      {"ignore clears every action",
       [](RuleForm& f) {
         // The category is still 7 here, yet the folder column must come out empty, since an empty
         // folder is how a row says Ignore.
         f.transfer = false;
         f.prompt = f.paste = f.replace = true;
         f.pasteWindow = "W";
         f.repSrc = "a\r";
       },
       {"Phones", "0", "0", "tel", "-", "-", "", "0", "", "0", "", "", ""}},
      {"category id in decimal",
       [](RuleForm& f) { f.categoryId = 1234567890123; },
       {"Phones", "0", "0", "tel", "-", "-", "", "0", "1234567890123", "0", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RuleForm form = Valid();
    c.edit(form);
    EXPECT_EQ(Columns(rules::RuleFromForm(form)), c.row);
  }
}

TEST(RulesEditing, StoredRowFillsTheForm) {
  // The form a row should open as. An index of -1 means that nothing is selected, and an absent
  // category means that none could be read from the folder.
  struct Expected {
    int field1, op1;
    std::string val1;
    bool andOn, orOn;
    int field2, op2;
    std::string val2;
    bool transfer;
    std::optional<std::int64_t> category;
    bool prompt, paste;
    std::string pasteWindow;
    bool replace;
  };
  const struct {
    const char* what;
    Rule row;
    Expected form;
  } cases[] = {
      {"values trimmed",
       {"n", "1", "2", " \tv1 ", "-", "-", " v2\r\n", "0", " 12 ", "1", " W ", "", ""},
       {1, 2, "v1", false, false, -1, -1, "v2", true, 12, true, true, "W", false}},
      {"kind field shows no operation",
       {"n", "6", "0", "", "0", "3", "abc", "1", "3", "0", "", "", ""},
       {6, -1, "", true, false, 0, 3, "abc", true, 3, false, false, "", false}},
      {"second kind field, Or",
       {"n", "0", "1", "x", "5", "2", "", "2", "3", "0", "", "", ""},
       {0, 1, "x", false, true, 5, -1, "", true, 3, false, false, "", false}},
      {"Logic 0 shows no second field",
       {"n", "0", "1", "x", "2", "2", "y", "0", "3", "0", "", "", ""},
       {0, 1, "x", false, false, -1, -1, "y", true, 3, false, false, "", false}},
      {"codes outside the tables",
       {"n", "9", "x", "", "-", "7", "", "x", "3", "1", "", "", ""},
       {-1, -1, "", false, false, -1, -1, "", true, 3, true, false, "", false}},
      {"replacement list alone ticks Replace",
       {"n", "0", "0", "", "-", "-", "", "0", "3", "0", "", "", "x\r"},
       {0, 0, "", false, false, -1, -1, "", true, 3, false, false, "", true}},
      {"empty folder means Ignore, which switches the actions off",
       {"n", "0", "0", "", "-", "-", "", "0", "  ", "1", "W", "a\r", "b\r"},
       {0, 0, "", false, false, -1, -1, "", false, std::nullopt, false, false, "W", false}},
      {"folder that is no number selects nothing",
       {"n", "0", "0", "", "-", "-", "", "0", "12a", "0", "", "", ""},
       {0, 0, "", false, false, -1, -1, "", true, std::nullopt, false, false, "", false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Codes are checked against their tables, so field "9" and operation "x" both become -1. With
    // logic "0" the second field and operation are cleared to -1, but the second value "y" is
    // still carried into the form.
    const RuleForm f = rules::FormFromRule(c.row);
    const Expected& e = c.form;
    EXPECT_EQ(f.name, c.row.name);
    EXPECT_EQ(f.field1, e.field1);
    EXPECT_EQ(f.op1, e.op1);
    EXPECT_EQ(f.val1, e.val1);
    EXPECT_EQ(f.andOn, e.andOn);
    EXPECT_EQ(f.orOn, e.orOn);
    EXPECT_EQ(f.field2, e.field2);
    EXPECT_EQ(f.op2, e.op2);
    EXPECT_EQ(f.val2, e.val2);
    EXPECT_EQ(f.transfer, e.transfer);
    // " 12 " gives 12. Both "12a" and a blank folder give no category, but they differ in
    // transfer: "12a" leaves it on, so saving asks for a category, while the blank one turns it
    // off.
    EXPECT_EQ(f.categoryId, e.category);
    EXPECT_EQ(f.prompt, e.prompt);
    EXPECT_EQ(f.paste, e.paste);
    // The window title survives even where paste is off: the Ignore case expects "W" with its box
    // unticked.
    EXPECT_EQ(f.pasteWindow, e.pasteWindow);
    EXPECT_EQ(f.replace, e.replace);
  }
}

TEST(RulesEditing, ListsAreKeptExactlyThroughOpenAndSave) {
  // Trailing empty replacements and blanks at the ends belong to their
  // entries: trimming would shift them against the search entries.
  const Rule stored{"n", "0", "0", "", "-", "-", "", "0", "3", "0", "", " a \r\tb\r", "x\r\r"};
  // No edit happens between opening and saving, so any difference in the row comes from the two
  // conversions. The list "x\r\r" holds "x" and an empty entry; losing its last CR would lose that
  // entry.
  const Rule saved = rules::RuleFromForm(rules::FormFromRule(stored));
  EXPECT_EQ(saved.repSrc, stored.repSrc);
  EXPECT_EQ(saved.repNew, stored.repNew);
  EXPECT_EQ(Columns(saved), Columns(stored));
}

TEST(RulesEditing, SaveChecksInOrder) {
  const struct {
    const char* what;
    std::function<void(RuleForm&)> edit;
    std::optional<FormControl> control;
    std::string message;
  } cases[] = {
      {"valid", [](RuleForm&) {}, std::nullopt, ""},
      {"empty name", [](RuleForm& f) { f = RuleForm(); }, FormControl::Name,
       rules::kEnterNameMessage},
      {"blank name", [](RuleForm& f) { f.name = " \t "; }, FormControl::Name,
       rules::kEnterNameMessage},
      {"no field",
       [](RuleForm& f) {
         // Field and operation are both missing, and the field is the one reported, so it is
         // checked before the operation.
         f.field1 = -1;
         f.op1 = -1;
       },
       FormControl::Field1, rules::kSelectFieldMessage},
      {"no operation", [](RuleForm& f) { f.op1 = -1; }, FormControl::Op1,
       rules::kSelectOperationMessage},
      {"kind field needs no operation",
       [](RuleForm& f) {
         f.field1 = 4;
         f.op1 = -1;
       },
       std::nullopt, ""},
      {"And without second field",
       [](RuleForm& f) {
         // The category is removed as well, yet Field2 is expected. This fixes the order: the
         // second condition is checked before the category.
         f.andOn = true;
         f.categoryId.reset();
       },
       FormControl::Field2, rules::kSelectSecondFieldMessage},
      {"Or without second operation",
       [](RuleForm& f) {
         f.orOn = true;
         f.field2 = 1;
       },
       FormControl::Op2, rules::kSelectSecondOperationMessage},
      {"Or with a second kind field",
       [](RuleForm& f) {
         f.orOn = true;
         f.field2 = 5;
       },
       std::nullopt, ""},
      {"second field unused without And or Or", [](RuleForm& f) { f.field2 = 1; }, std::nullopt,
       ""},
      {"transfer without category", [](RuleForm& f) { f.categoryId.reset(); },
       FormControl::Categories, rules::kSelectFolderMessage},
      {"ignore needs no category",
       [](RuleForm& f) {
         // The same missing category as in the case before, but with transfer off there is nothing
         // to file into, so the form passes.
         f.categoryId.reset();
         f.transfer = false;
       },
       std::nullopt, ""},
      {"bad pattern",
       [](RuleForm& f) {
         // The first entry compiles and the second does not. The message quotes the failing entry
         // alone, and offset 3 is the end of "(ab" and not a position in the whole list.
         f.replace = true;
         f.repSrc = "ok\r(ab\r";
       },
       FormControl::RepSrc,
       "The search text \"(ab\" is not a valid regular expression:\r\n"
       "missing closing parenthesis at offset 3."},
      {"bad pattern in a last entry without CR",
       [](RuleForm& f) {
         // LF separates entries here, and the last one has no line end at all, yet it must still
         // be compiled. Offset 5 lies after "x{2,1", just before the closing brace.
         f.replace = true;
         f.repSrc = "a\nx{2,1}";
       },
       FormControl::RepSrc,
       "The search text \"x{2,1}\" is not a valid regular expression:\r\n"
       "numbers out of order in {} quantifier at offset 5."},
      {"offset counted in characters",
       [](RuleForm& f) {
         // Each é takes two bytes in UTF-8, so the pattern is 5 bytes but 3 characters long. A
         // byte offset would give 5 in the message.
         f.replace = true;
         f.repSrc = "\xC3\xA9\xC3\xA9(";  // éé(
       },
       FormControl::RepSrc,
       "The search text \"\xC3\xA9\xC3\xA9(\" is not a valid regular expression:\r\n"
       "missing closing parenthesis at offset 3."},
      {"bad pattern in an unticked list is not saved, so not checked",
       [](RuleForm& f) { f.repSrc = "(ab\r"; }, std::nullopt, ""},
      {"empty entries compile",
       [](RuleForm& f) {
         f.replace = true;
         f.repSrc = "\r\r";
       },
       std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RuleForm form = Valid();
    c.edit(form);
    const auto problem = rules::CheckRuleForm(form);
    // This has to stop the test on a mismatch, because the lines below read both the problem and
    // the expected control, and either could be empty.
    ASSERT_EQ(problem.has_value(), c.control.has_value());
    if (!problem) continue;
    EXPECT_EQ(problem->control, *c.control);
    EXPECT_EQ(problem->message, c.message);
  }
}

TEST(RulesEditing, PatternCheckUsesTheSearchOptions) {
  // CheckPattern returns an error, or nothing when the pattern compiles, so EXPECT_FALSE means
  // that it was accepted.
  EXPECT_FALSE(rules::CheckPattern("(?<y>\\d{4})-\\p{L}+"));
  EXPECT_FALSE(rules::CheckPattern("\xC3\xA9+"));  // UTF-8 é
  const auto error = rules::CheckPattern("ab[");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "missing terminating ] for character class");
  // The offset is the end of the three-character pattern, where the missing bracket was expected.
  EXPECT_EQ(error->offset, 3u);
}

TEST(RulesEditing, ListEditorRowsAndBack) {
  const struct {
    const char* what;
    std::string src, rep;
    std::vector<ListPair> pairs;
    std::string savedSrc, savedRep;
  } cases[] = {
      {"empty boxes give one empty row", "", "", {{"", ""}}, "\r", "\r"},
      {"one pair typed without CR", "a", "b", {{"a", "b"}}, "a\r", "b\r"},
      {"stored lists", "a\rb\r", "1\r2\r", {{"a", "1"}, {"b", "2"}}, "a\rb\r", "1\r2\r"},
      {"CR LF and LF end entries",
       "a\r\nb\nc",
       "1\n2\r\n3",
       {{"a", "1"}, {"b", "2"}, {"c", "3"}},
       "a\rb\rc\r",
       "1\r2\r3\r"},
      {"missing replacements are empty",
       "a\rb\rc\r",
       "1\r",
       {{"a", "1"}, {"b", ""}, {"c", ""}},
       "a\rb\rc\r",
       "1\r\r\r"},
      {"empty replacements keep their places",
       "a\rb\r",
       "\r2\r",
       {{"a", ""}, {"b", "2"}},
       "a\rb\r",
       "\r2\r"},
      {"surplus replacements dropped", "a\r", "1\r2\r", {{"a", "1"}}, "a\r", "1\r"},
      {"blanks kept", " a \r", "\tb \r", {{" a ", "\tb "}}, " a \r", "\tb \r"},
      {"replacement without search", "", "x\r", {{"", "x"}}, "\r", "x\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The search list sets the number of rows: "a\rb\rc\r" with "1\r" gives three pairs, the last
    // two with empty replacements, and a second replacement beside a single search entry is
    // dropped. An empty search list still gives one row, so the editor has something to type into.
    const std::vector<ListPair> pairs = rules::PairsFromLists(c.src, c.rep);
    EXPECT_EQ(pairs, c.pairs);
    // Writing back ends every entry with CR, the last included, so "a" typed without one is saved
    // as "a\r".
    const auto [src, rep] = rules::ListsFromPairs(pairs);
    EXPECT_EQ(src, c.savedSrc);
    EXPECT_EQ(rep, c.savedRep);
  }
  // No pairs give empty lists, unlike one empty pair, which gives "\r" on both sides because it is
  // still an entry.
  EXPECT_EQ(rules::ListsFromPairs({}), std::make_pair(std::string(), std::string()));
}

TEST(RulesEditing, ListsShowOneEntryALineInTheirBoxes) {
  // Stored list, the box's text, and the list read back from that box.
  const struct {
    const char* stored;
    const char* shown;
    const char* back;
  } cases[] = {
      {"", "", ""},
      {"(\\w+)-(\\d+)", "(\\w+)-(\\d+)", "(\\w+)-(\\d+)"},  // one entry, as typed
      {"(\\w+)-(\\d+)\rticket\r", "(\\w+)-(\\d+)\r\nticket\r\n", "(\\w+)-(\\d+)\rticket\r"},
      {" a\rb\r", " a\r\nb\r\n", " a\rb\r"},  // blanks are part of an entry
      {"1\r\r", "1\r\n\r\n", "1\r\r"},         // an empty entry stays one
      {"a\r\nb", "a\r\nb", "a\rb"},               // a line break ends an entry
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Each stored CR is shown as CR LF. A list without a final CR gets none added, so a single
    // entry looks just as it was typed.
    EXPECT_EQ(rules::ListForBox(c.stored), c.shown);
    // The expected text goes in here, not the result of ListForBox, so the two directions are
    // checked separately. "a\r\nb" shows that reading back does not always restore the stored
    // text: it returns "a\rb".
    EXPECT_EQ(rules::ListFromBox(c.shown), c.back);
  }
  // A pasted LF alone ends an entry too.
  EXPECT_EQ(rules::ListFromBox("a\r\nb\nc"), "a\rb\rc");
}

TEST(RulesEditing, RuleOrderText) {
  const struct {
    std::string text;
    std::vector<std::string> names;
    std::string formatted;
  } cases[] = {
      {"", {}, ""},
      {"a\r\nb\r\n", {"a", "b"}, "a\r\nb\r\n"},
      {"a\nb", {"a", "b"}, "a\r\nb\r\n"},
      {"a\r\n\r\n b \r", {"a", " b "}, "a\r\n b \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // CR LF, LF and CR all end a name. Empty lines are skipped, but blanks stay part of a name, so
    // "a\r\n\r\n b \r" gives "a" and " b ".
    EXPECT_EQ(rules::ParseRuleOrder(c.text), c.names);
    // Formatting ends each name with CR LF whatever the text used before, so "a\nb" comes back as
    // "a\r\nb\r\n".
    EXPECT_EQ(rules::FormatRuleOrder(c.names), c.formatted);
  }
}

class RulesEditingStore : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.Open(dir_.File("stashling.db3"));
    store::CreateTables(db_);
  }
  // The tests pick rows by index and so rely on this sorting, which puts capitals before small
  // letters: "B", then "b" or "c", then "it's...".
  std::vector<std::vector<std::string>> AllRules() {
    return storetest::Rows(db_, "SELECT * FROM RULES ORDER BY Name");
  }
  // A valid row whose name and first value are the caller's, so two versions of a rule can be told
  // apart by val1.
  static Rule Row(std::string name, std::string val1) {
    return {std::move(name), "0", "0", std::move(val1), "-", "-", "", "0", "3", "0", "", "", ""};
  }

  // Members are destroyed in reverse order, so the database goes before the directory that
  // contains its file. Keep dir_ declared first.
  storetest::TempDir dir_;
  store::Database db_;
};

TEST_F(RulesEditingStore, NewRenameDuplicateAndDelete) {
  using rules::SaveRuleResult;
  // The quote in this name would end a text literal if the name were pasted into an SQL statement,
  // so the row must come back with the name unchanged.
  const Rule quoted = Row("it's'); DROP TABLE RULES; --", "x");
  // A null old name marks a new rule; a pointer to a name marks one that was opened under that
  // name.
  EXPECT_EQ(rules::SaveRule(db_, nullptr, quoted), SaveRuleResult::Saved);
  EXPECT_EQ(rules::SaveRule(db_, nullptr, Row("b", "y")), SaveRuleResult::Saved);
  // A new rule with a taken name writes nothing.
  EXPECT_EQ(rules::SaveRule(db_, nullptr, Row("b", "changed")), SaveRuleResult::NameTaken);
  // Names compare exactly.
  EXPECT_EQ(rules::SaveRule(db_, nullptr, Row("B", "z")), SaveRuleResult::Saved);
  const auto before = AllRules();
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(before[2], Columns(quoted));

  // Renaming onto another rule's name is refused and changes nothing.
  const std::string oldName = "b";
  // The result alone is not enough: the full comparison on the next line shows that neither the
  // opened rule nor the one owning the name was touched.
  EXPECT_EQ(rules::SaveRule(db_, &oldName, Row("B", "new")), SaveRuleResult::NameTaken);
  EXPECT_EQ(AllRules(), before);

  // Saving under the same name updates; a new name renames.
  EXPECT_EQ(rules::SaveRule(db_, &oldName, Row("b", "same name")), SaveRuleResult::Saved);
  EXPECT_EQ(AllRules()[1], Columns(Row("b", "same name")));
  // oldName is still "b", which the previous save kept. The count of three below shows that the
  // row was renamed and not added a second time.
  EXPECT_EQ(rules::SaveRule(db_, &oldName, Row("c", "renamed")), SaveRuleResult::Saved);
  const auto renamed = AllRules();
  ASSERT_EQ(renamed.size(), 3u);
  EXPECT_EQ(renamed[1], Columns(Row("c", "renamed")));

  // A rule deleted while it was open is written again, not lost.
  rules::DeleteRule(db_, "c");
  const std::string gone = "c";
  // The old name no longer has a row to update, so the save has to insert one. Saved must mean
  // that the row is there afterwards.
  EXPECT_EQ(rules::SaveRule(db_, &gone, Row("c", "again")), SaveRuleResult::Saved);
  EXPECT_EQ(AllRules()[1], Columns(Row("c", "again")));

  rules::DeleteRule(db_, quoted.name);
  // Deleting a name that has no row is allowed and leaves the others alone, as the two remaining
  // rows show.
  rules::DeleteRule(db_, "no such rule");
  const auto left = AllRules();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0][0], "B");
  EXPECT_EQ(left[1][0], "c");
  EXPECT_TRUE(storetest::NoOpenStatements(db_));
}

TEST_F(RulesEditingStore, RuleOrderSetting) {
  // Without a stored setting the order reads as empty, not as an error.
  EXPECT_TRUE(rules::ReadRuleOrder(db_).empty());
  rules::WriteRuleOrder(db_, {"b", "it's"});
  EXPECT_EQ(store::ReadSetting(db_, "RuleSeq"), "b\r\nit's\r\n");
  EXPECT_EQ(rules::ReadRuleOrder(db_), (std::vector<std::string>{"b", "it's"}));
  rules::WriteRuleOrder(db_, {});
  // ReadRuleOrder could not tell an empty value from a missing row, so the table is queried
  // directly: an empty order is kept as a row with an empty text.
  EXPECT_EQ(storetest::Rows(db_, "SELECT VALUE FROM SETTINGS WHERE NAME='RuleSeq'"),
            (std::vector<std::vector<std::string>>{{""}}));
}

}  // namespace
