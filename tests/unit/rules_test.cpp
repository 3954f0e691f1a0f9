/*
 * Exercises the choice of a category for a clip by ordered rules, the rewriting of text by a
 * rule's search and replacement lists, and the refiling of clips already stored. Small builders
 * make rules and clips, and an in-memory rule source hands them to the evaluator while logging
 * each lookup, so that tests can check the work done as well as the outcome. The store tests take
 * the same path through a real database, where the RULES table holds the rules and the RuleSeq
 * setting their order. A rule takes part once its name is in that order, so both must be filled
 * before evaluating. Each test builds its own source or database and shares no state with the
 * others.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "rules/clip_filter.h"
#include "rules/replacement.h"
#include "rules/rule_editing.h"
#include "rules/rule_evaluation.h"
#include "rules/rule_store.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "store_test_support.h"

namespace {

using rules::ClipFacts;
using rules::ReplacementProblem;
using rules::Rule;
using rules::RuleOutcome;

// The rule fields hold codes as text, the way the RULES table stores them. "-" marks an unused
// second condition and logic "0" makes the first condition decide alone. The folder is "5" unless
// a test overrides it, which is why many expected moves below go to category 5.
Rule OneCondition(std::string field, std::string op, std::string value) {
  Rule rule;
  rule.name = "r";
  rule.field1 = std::move(field);
  rule.op1 = std::move(op);
  rule.val1 = std::move(value);
  rule.field2 = "-";
  rule.op2 = "-";
  rule.logic = "0";
  rule.folderName = "5";
  return rule;
}

// Takes only the field, operation and value of the second rule's first condition; its name and
// folder are dropped, so the result keeps those of the first. The first rule is passed by value,
// which lets one shared constant serve in several combinations.
Rule TwoConditions(std::string logic, Rule first, const Rule& second) {
  first.field2 = second.field1;
  first.op2 = second.op1;
  first.val2 = second.val1;
  first.logic = std::move(logic);
  return first;
}

// Name, window title and URL are fixed so that conditions on those fields have a known answer
// whatever the text is. A clip with the text "x" still matches "notepad" in its title and "clip"
// in its name.
ClipFacts Clip(std::string text, int kind = rules::kKindText) {
  ClipFacts clip;
  clip.name = "Clip name";
  clip.windowTitle = "Untitled - Notepad";
  clip.url = "http://example.com/page";
  clip.text = std::move(text);
  clip.kindCode = kind;
  return clip;
}

// The rows pin down the codes. Fields: 0 text, 1 window title, 2 URL, 3 name, 4 to 7 the kinds
// text, RTF, image and dropped files. Operations: 0 contains, 1 does not contain, 2 equal, 3 not
// equal. Logic: 0 first condition alone, 1 And, 2 Or. Any other code tried here makes the rule
// fail to match instead of raising an error.
TEST(RulesEvaluation, ConditionsFieldsOperationsAndLogic) {
  const ClipFacts image = Clip("", rules::kKindImage);
  const Rule hasAbc = OneCondition("0", "0", "abc");
  // False for each clip built by Clip, since the fixed URL contains "example". That is why the
  // first And row expects no match although its text condition holds.
  const Rule noExample = OneCondition("2", "1", "example");
  const Rule fromNotepad = OneCondition("1", "0", "notepad");
  struct Case {
    const char* what;
    Rule rule;
    ClipFacts clip;
    bool matches;
  };
  // Two groups of rows need care. "aab" in "AAAB" is found at index 1, after a failed attempt at
  // index 0, so a search that does not go back after a partial match would miss it. An empty or
  // blank value counts as not contained, so "contains" gives false and "does not contain" gives
  // true, unlike std::string::find, which finds an empty string at once.
  const std::vector<Case> cases = {
      {"contains folds a-z", hasAbc, Clip("xxABCxx"), true},
      {"contains misses", hasAbc, Clip("xxABxCx"), false},
      {"contains after a partial match", OneCondition("0", "0", "aab"), Clip("AAAB"), true},
      {"contains at the very end", OneCondition("0", "0", "cd"), Clip("abCD"), true},
      {"contains more than the text", OneCondition("0", "0", "abcd"), Clip("ABC"), false},
      {"equal: a shorter text", OneCondition("0", "2", "abc"), Clip("AB"), false},
      {"does not contain", OneCondition("0", "1", "abc"), Clip("xxABCxx"), false},
      {"equal: the field is not trimmed", OneCondition("0", "2", "abc"), Clip("abc "), false},
      {"equal: the value is trimmed", OneCondition("0", "2", " abc\t"), Clip("ABC"), true},
      {"not equal", OneCondition("0", "3", "abc"), Clip("abcd"), true},
      {"not equal on equal text", OneCondition("0", "3", "ABC"), Clip("abc"), false},
      {"folding is a-z only", OneCondition("0", "0", "\xC3\xA9"), Clip("\xC3\x89"), false},
      {"non-ASCII compares exactly", OneCondition("0", "2", "\xC3\xA9t\xC3\xA9"),
       Clip("\xC3\xA9T\xC3\xA9"), true},
      {"window title", fromNotepad, Clip("x"), true},
      {"URL", OneCondition("2", "2", "HTTP://EXAMPLE.COM/PAGE"), Clip("x"), true},
      {"name", OneCondition("3", "0", "clip"), Clip("x"), true},
      {"empty value never contains", OneCondition("3", "0", "  "), Clip("x"), false},
      {"empty value never contained", OneCondition("3", "1", ""), Clip("x"), true},
      {"image text is empty", OneCondition("0", "1", "anything"), image, true},
      {"Is Text", OneCondition("4", "-", ""), Clip("x"), true},
      {"Is RTF", OneCondition("5", "-", ""), Clip("x", rules::kKindRtf), true},
      {"Is Image on text", OneCondition("6", "-", ""), Clip("x"), false},
      {"Is Image", OneCondition("6", "-", ""), image, true},
      {"Is DropFile", OneCondition("7", "-", ""), Clip("x", rules::kKindDropFiles), true},
      {"other kinds match no kind field", OneCondition("4", "-", ""), Clip("x", 3), false},
      {"unknown field", OneCondition("9", "0", "x"), Clip("x"), false},
      {"field not one digit", OneCondition("00", "0", "x"), Clip("x"), false},
      {"text field without an operation", OneCondition("0", "-", "x"), Clip("x"), false},
      {"unknown operation", OneCondition("0", "4", "x"), Clip("x"), false},
      {"logic 0 ignores the second",
       TwoConditions("0", hasAbc, OneCondition("0", "0", "zzz")), Clip("abc"), true},
      {"And: both hold", TwoConditions("1", hasAbc, noExample), Clip("abc"), false},
      {"And: both hold with URL", TwoConditions("1", hasAbc, fromNotepad), Clip("abc"), true},
      {"Or: the second holds", TwoConditions("2", noExample, fromNotepad), Clip("x"), true},
      {"Or: neither holds", TwoConditions("2", noExample, hasAbc), Clip("x"), false},
      {"second field '-' is false", TwoConditions("2", hasAbc, OneCondition("-", "-", "")),
       Clip("x"), false},
      {"unknown logic", TwoConditions("x", hasAbc, fromNotepad), Clip("abc"), false},
  };
  // The label is streamed into the failure message because the rows share one assertion and would
  // otherwise be indistinguishable.
  for (const Case& c : cases) {
    EXPECT_EQ(rules::RuleMatches(c.rule, c.clip), c.matches) << c.what;
  }
}

// Rule source held in memory. The order and the rows are separate, so a test can name a rule that
// has no row or keep a row that no order names.
class MapRules : public rules::RuleSource {
 public:
  std::string order;
  std::map<std::string, Rule> rows;
  // Names looked up, in call order, including those without a row. It grows over the life of the
  // object, so a test that evaluates twice has to clear it before counting again.
  std::vector<std::string> asked;

  std::string RuleOrder() override { return order; }
  std::optional<Rule> FindRule(const std::string& name) override {
    asked.push_back(name);
    const auto row = rows.find(name);
    if (row == rows.end()) return std::nullopt;
    return row->second;
  }
};

// Evaluation walks the order and stops at the first rule that holds. For the text "abc", Missing
// has no row, NoMatch fails and First matches, so Second is not even looked up.
TEST(RulesEvaluation, FirstMatchingRuleOfTheOrderDecides) {
  MapRules source;
  Rule noMatch = OneCondition("0", "0", "zzz");
  // Distinct values on a rule that fails: if evaluation copied settings before testing the
  // condition, they would show up in the outcome.
  noMatch.pasteWin = "Never";
  noMatch.repSrc = "x";
  Rule first = OneCondition("0", "0", "abc");
  first.name = "First";
  // The blanks around the id must be trimmed, as the outcome is compared with "12".
  first.folderName = " 12 ";
  first.prompt = "1";
  first.pasteWin = "Untitled - Notepad";
  first.repSrc = "a\r";
  first.repNew = "b\r";
  Rule second = OneCondition("4", "-", "");
  second.name = "Second";
  // An empty folder means the clip is to be ignored, which differs from no rule matching: ignore
  // is set and the rule is still named in the outcome.
  second.folderName = "";
  Rule unordered = OneCondition("4", "-", "");
  source.rows = {{"NoMatch", noMatch}, {"First", first}, {"Second", second},
                 {"Unordered", unordered}};
  // A name without a row is skipped; a row not in the order is never tried.
  source.order = "Missing\r\nNoMatch\r\nFirst\r\nSecond\r\n";

  const RuleOutcome outcome = rules::EvaluateRules(source, Clip("abc"), "1");
  EXPECT_EQ(outcome.categoryId, "12");
  EXPECT_FALSE(outcome.ignore);
  EXPECT_TRUE(outcome.prompt);
  EXPECT_EQ(outcome.pasteWindow, "Untitled - Notepad");
  EXPECT_EQ(outcome.searchList, "a\r");
  EXPECT_EQ(outcome.replacementList, "b\r");
  EXPECT_EQ(outcome.ruleName, "First");
  EXPECT_EQ(source.asked, (std::vector<std::string>{"Missing", "NoMatch", "First"}));

  // An empty folder drops the clip; no rule at all leaves the default.
  const RuleOutcome dropped = rules::EvaluateRules(source, Clip("x"), "1");
  EXPECT_TRUE(dropped.ignore);
  EXPECT_FALSE(dropped.prompt);
  EXPECT_EQ(dropped.ruleName, "Second");

  // With no rule matching, the category is the default passed in as the last argument, here "7",
  // and the other members stay empty or false.
  source.order = "NoMatch";
  const RuleOutcome none = rules::EvaluateRules(source, Clip("x", rules::kKindImage), "7");
  EXPECT_EQ(none.categoryId, "7");
  EXPECT_FALSE(none.ignore);
  EXPECT_FALSE(none.prompt);
  EXPECT_EQ(none.pasteWindow, "");
  EXPECT_EQ(none.searchList, "");
  EXPECT_EQ(none.ruleName, "");
}

// A rule order of n missing names, one per line.
std::string MissingNames(int n, const std::string& prefix = "missing rule ") {
  // Each name ends in CR LF, so a real name can be appended directly. MissingNames(999) + "Catch"
  // therefore puts Catch at place 1,000.
  std::string order;
  for (int i = 0; i < n; ++i) order += prefix + std::to_string(i) + "\r\n";
  return order;
}

// Three limits keep a huge or damaged order from costing unbounded work: 1,000 names, 1,024 bytes
// a name and 1 MiB of text. Blank lines use up bytes but not names, so 500,000 of them still leave
// Catch within reach, while 1,048,576 of them push it just past the end.
TEST(RulesEvaluation, TheRuleOrderIsReadWithinItsBounds) {
  Rule catchAll = OneCondition("4", "-", "");
  catchAll.name = "Catch";
  catchAll.folderName = "9";
  const std::string longName(1025, 'n');
  struct Case {
    const char* what;
    std::string order;
    std::string decidedBy;  // "" when the default category takes the clip
    std::size_t asked;
  };
  const std::vector<Case> cases = {
      {"the 1,000th name is tried", MissingNames(999) + "Catch\r\n", "Catch", 1000},
      {"the 1,001st name is not", MissingNames(1000) + "Catch\r\n", "", 1000},
      {"100,000 missing names cost 1,000 lookups", MissingNames(100000) + "Catch\r\n", "", 1000},
      {"a name of 1,025 bytes names nothing", longName + "\r\nCatch\r\n", "Catch", 1},
      {"blank lines are no names", std::string(500000, '\n') + "Catch\r\n", "Catch", 1},
      {"beyond the first MiB nothing is read", std::string(1024 * 1024, '\n') + "Catch", "", 0},
  };
  for (const Case& c : cases) {
    MapRules source;
    // The overlong name has a matching row too. The single lookup expected for that case thus
    // shows that the name was dropped for its length, not because no rule was found under it.
    source.rows = {{"Catch", catchAll}, {longName, catchAll}};
    source.order = c.order;
    const RuleOutcome outcome = rules::EvaluateRules(source, Clip("x"), "1");
    EXPECT_EQ(outcome.ruleName, c.decidedBy) << c.what;
    EXPECT_EQ(outcome.categoryId, c.decidedBy.empty() ? "1" : "9") << c.what;
    EXPECT_EQ(source.asked.size(), c.asked) << c.what;
  }
  // The rule list shows and keeps what the evaluation reads.
  EXPECT_EQ(rules::ParseRuleOrder(MissingNames(5000)).size(), 1000u);
}

// The same limits on the database path. Last would match any text clip but stands behind 300,000
// names, so the default category has to win. The elapsed time is printed for the reader and not
// asserted, since it depends on the machine.
TEST(RulesStore, AFilledRuleSeqCostsNoMoreThanItsBound) {
  storetest::TempDir dir;
  store::Database db;
  db.Open(dir.File("stashling.db3"));
  store::CreateTables(db);
  db.ExecSQL("INSERT INTO RULES (Name,Field1,Op1,Val1,Logic,FolderName) "
             "VALUES ('Last','4','-','','0','5')");
  // About 10 MB of names no rule has, the one real rule at the end.
  store::WriteSetting(db, "RuleSeq", MissingNames(300000, "a rule that is not there, number ") +
                                         "Last\r\n");
  const auto start = std::chrono::steady_clock::now();
  rules::StoreRuleSource source(db);
  const RuleOutcome outcome = rules::EvaluateRules(source, Clip("x"), "1");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  std::printf("10 MB RuleSeq of missing names: %.3f s a copy\n",
              std::chrono::duration<double>(elapsed).count());
  EXPECT_EQ(outcome.ruleName, "");
  EXPECT_EQ(outcome.categoryId, "1");
  // Limits what the source hands over, not just what evaluation reads: of the whole setting, at
  // most one byte more than the bound may come back.
  EXPECT_LE(source.RuleOrder().size(), rules::kRuleOrderBounds.maxBytes + 1);
  EXPECT_EQ(rules::ReadRuleOrder(db).size(), 1000u);
}

// A rule name may contain a quote. "it's" has to be found by its exact name, which would break if
// the name were pasted into the SQL text unescaped.
TEST(RulesStore, ReadsRowsInTheOrderOfRuleSeqWithBoundNames) {
  storetest::TempDir dir;
  store::Database db;
  db.Open(dir.File("stashling.db3"));
  store::CreateTables(db);
  // Columns in another order than the table's: they are read by name.
  db.ExecSQL(
      "INSERT INTO RULES (RepNew,RepSrc,PasteWin,Prompt,FolderName,Logic,Val2,Op2,Field2,Val1,"
      "Op1,Field1,Name) VALUES "
      "('[$1]','(\\w+)-','Target','1','3','0','','-','-','joe','0','0','it''s'),"
      "('','','','0','4','0','','-','-','','-','4','Texts');");
  // A NULL column must not make the row unusable. The rule tests the clip's kind, so its value
  // plays no part and it still matches below.
  db.ExecSQL("UPDATE RULES SET Val1=NULL WHERE Name='Texts'");
  store::WriteSetting(db, "RuleSeq", "gone\r\nit's\r\nTexts\r\n");
  rules::StoreRuleSource source(db);

  // "gone" has no row and is skipped, then "it's" matches because the text contains "joe". Its
  // lists turn "joe-x" into "[joe]x": the pattern takes "joe-" and group 1 holds "joe".
  const RuleOutcome joe = rules::EvaluateRules(source, Clip("joe-x"), "1");
  EXPECT_EQ(joe.ruleName, "it's");
  EXPECT_EQ(joe.categoryId, "3");
  EXPECT_TRUE(joe.prompt);
  EXPECT_EQ(joe.pasteWindow, "Target");
  EXPECT_EQ(rules::ApplyReplacementList("joe-x", joe.searchList, joe.replacementList).text,
            "[joe]x");

  const RuleOutcome other = rules::EvaluateRules(source, Clip("other"), "1");
  EXPECT_EQ(other.ruleName, "Texts");
  EXPECT_EQ(other.categoryId, "4");

  // A rule left out of the order is never tried.
  store::WriteSetting(db, "RuleSeq", "");
  // The same source object is used after the setting changed, so the order must be read afresh for
  // each evaluation and not remembered from the first one.
  EXPECT_EQ(rules::EvaluateRules(source, Clip("joe"), "1").ruleName, "");
  EXPECT_TRUE(storetest::NoOpenStatements(db));
}

// Search and replacement lists are paired by position, and each entry works on the output of the
// one before. For "ab" the pair a to b gives "bb", then b to c gives "cc".
TEST(RulesReplacement, ListsPatternsAndTemplate) {
  struct Case {
    const char* what;
    std::string text, search, replace, expected;
  };
  // Some rows trace less obviously. In "aaaaa" the pattern "aa" matches at 0 and 2 and leaves the
  // last "a", giving "bba". An empty search entry is skipped but still uses up its replacement, so
  // "c" pairs with "3". A hex escape takes up to two digits: \x4g is the byte 4 followed by "g",
  // and \xe9 is a code point written out as two UTF-8 bytes. Literals are split after some hex
  // escapes because C++ would read a following "a" as another digit, and the text with a NUL needs
  // its explicit length.
  const std::vector<Case> cases = {
      {"each entry sees the result before it", "ab", "a\rb\r", "b\rc\r", "cc"},
      {"LF endings", "ab", "a\nb", "b\nc", "cc"},
      {"CR LF endings, last without one", "ab", "a\r\nb", "b\r\nc\r\n", "cc"},
      {"an empty entry keeps its place", "abc", "x\r\rc\r", "1\r2\r3\r", "ab3"},
      {"no replacement entry: removed", "a-b-c", "-\r", "", "abc"},
      {"every match, left to right, no overlap", "aaaaa", "aa", "b", "bba"},
      {"caseless", "ABC abc", "abc", "x", "x x"},
      {"dot matches line breaks", "a\r\nb", "a.+b", "x", "x"},
      {"empty search changes nothing", "abc", "", "x", "abc"},
      {"empty matches are never replaced", "abc", "x*", "-", "abc"},
      {"numbered group", "joe-x", "(\\w+)-", "[$1]", "[joe]x"},
      {"group 0 and two-digit numbers",
       "abcdefghijk", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "$11$10-$0", "kj-abcdefghijk"},
      {"a group the pattern lacks is literal", "ab", "(a)", "$2$", "$2$b"},
      {"unset group inserts nothing", "b", "(a)?b", "[$1]", "[]"},
      {"named group", "joe-x", "(?<who>\\w+)-", "<$<who>>", "<joe>x"},
      {"unknown name is literal", "a", "a", "$<who>", "$<who>"},
      {"unclosed name: the dollar is copied", "a", "a", "$<who", "$<who"},
      {"a dollar word is removed", "a", "a", "x$word_1.y", "x.y"},
      {"other dollars are copied", "a", "a", "$-$ $", "$-$ $"},
      {"control escapes", "a", "a", "\\a\\b\\e\\f\\n\\r\\t\\v", "\a\b\x1b\f\n\r\t\v"},
      {"hex escapes", "a", "a", "\\x41\\x4g\\xzz\\xe9", "A\x04gxzz\xC3\xA9"},
      {"other escapes give the character", "a", "a", "\\$1\\\\\\q", "$1\\q"},
      {"a final backslash is copied", "a", "a", "x\\", "x\\"},
      {"Unicode text survives where nothing matches",
       "\xE6\x97\xA5\xE6\x9C\xAC a \xCE\x95\xCE\xBB", "a", "b",
       "\xE6\x97\xA5\xE6\x9C\xAC b \xCE\x95\xCE\xBB"},
      {"a dot is one character", "\xCE\x95x", "^.x", "y", "y"},
      {"NUL and broken UTF-8 pass through", std::string("a\0\xFF" "a", 4), "a", "b",
       std::string("b\0\xFF" "b", 4)},
  };
  for (const Case& c : cases) {
    const rules::ReplacementResult result = rules::ApplyReplacementList(c.text, c.search, c.replace);
    EXPECT_EQ(result.text, c.expected) << c.what;
    // Odd templates, such as an unclosed name or a group the pattern lacks, have a defined result
    // and are not reported as problems.
    EXPECT_TRUE(result.problems.empty()) << c.what;
  }
}

// One broken entry must not stop the list. "a(b" becomes "x(b", the unclosed "(b" is left out
// together with its "y", and the last entry gives "x(z".
TEST(RulesReplacement, BadPatternLeavesItsEntryOutAndIsReported) {
  const rules::ReplacementResult result =
      rules::ApplyReplacementList("a(b", "a\r(b\rb\r", "x\ry\rz\r");
  EXPECT_EQ(result.text, "x(z");
  ASSERT_EQ(result.problems.size(), 1u);
  EXPECT_EQ(result.problems[0].kind, ReplacementProblem::Kind::BadPattern);
  // Entries are counted from zero, so 1 is the second pattern.
  EXPECT_EQ(result.problems[0].entry, 1u);
  // Offset 2 is the end of the two-character pattern "(b", where the closing parenthesis was
  // expected.
  EXPECT_NE(result.problems[0].message.find("offset 2"), std::string::npos)
      << result.problems[0].message;
}

// The first entry turns the final "b" into "c". No run of a's then reaches the end of the text,
// and the nested repeats can be split in exponentially many ways before the match fails. The limit
// has to end that search and keep the first entry's change.
TEST(RulesReplacement, CatastrophicBacktrackingStopsAtTheLimit) {
  const std::string text = std::string(100000, 'a') + "b";
  const auto start = std::chrono::steady_clock::now();
  const rules::ReplacementResult result =
      rules::ApplyReplacementList(text, "b\r(a+)+$\r", "c\rx\r");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  std::printf("(a+)+$ on 100,000 a's: %.3f s\n", std::chrono::duration<double>(elapsed).count());
  // The entry that hit the limit leaves the text as the entries before it made it.
  EXPECT_EQ(result.text, std::string(100000, 'a') + "c");
  ASSERT_EQ(result.problems.size(), 1u);
  EXPECT_EQ(result.problems[0].kind, ReplacementProblem::Kind::LimitHit);
  EXPECT_EQ(result.problems[0].entry, 1u);
}

TEST(RulesReplacement, WorkAtEveryStartPositionCountsAgainstTheBudget) {
  // Each start position stays under the match limit; all of them together
  // would take minutes.
  const std::string text = std::string(100000, 'a') + "bc";
  // The "b" between the a's and the "c" makes each attempt fail after trying both equal
  // alternatives at up to 20 places, about two million paths from one start. The 50 ms cover the
  // whole list, so the second entry is reported as well and not applied; had it run, the "b" would
  // have become "y".
  const rules::ReplacementResult result = rules::ApplyReplacementList(
      text, "(a|a){1,20}c\rb\r", "x\ry\r", std::chrono::milliseconds(50));
  EXPECT_EQ(result.text, text);
  ASSERT_EQ(result.problems.size(), 2u);
  EXPECT_EQ(result.problems[0].kind, ReplacementProblem::Kind::LimitHit);
  EXPECT_EQ(result.problems[1].entry, 1u);
}

TEST(RulesReplacement, AListIsAppliedUpToItsBound) {
  // 100,000 entries: the first 1,000 are applied, the rest reported once.
  std::string searches, replacements;
  // Index 999 is the last entry within the bound and index 1000 the first beyond it. The fillers
  // search for "zz", which "ab" does not contain, so "Ab" shows exactly where the list was cut.
  // The generous time budget of the call below keeps the clock from ending the run before the
  // count does.
  for (int i = 0; i < 100000; ++i) {
    searches += i == 999 ? "a\r" : i == 1000 ? "b\r" : "zz\r";
    replacements += i == 999 ? "A\r" : i == 1000 ? "B\r" : "\r";
  }
  const rules::ReplacementResult result =
      rules::ApplyReplacementList("ab", searches, replacements, std::chrono::seconds(60));
  EXPECT_EQ(result.text, "Ab");
  ASSERT_EQ(result.problems.size(), 1u);
  EXPECT_EQ(result.problems[0].kind, ReplacementProblem::Kind::LimitHit);
  // The problem names the first entry left out, whose zero-based index equals the bound.
  EXPECT_EQ(result.problems[0].entry, rules::kMaxReplacementEntries);
  // A list of exactly the bound is whole.
  const std::string whole = std::string(rules::kMaxReplacementEntries - 1, '\r') + "b";
  // 999 terminators make 999 empty entries, and the unterminated "b" is the last one allowed.
  // Nothing is cut, so nothing is reported, and replacing "b" by "b" leaves the text as it was.
  EXPECT_TRUE(rules::ApplyReplacementList("ab", whole, whole).problems.empty());
  EXPECT_EQ(rules::ApplyReplacementList("ab", whole, whole).text, "ab");
  // Splitting the lists into pairs keeps to the same bound as applying them.
  EXPECT_EQ(rules::PairsFromLists(searches, replacements).size(), rules::kMaxReplacementEntries);
}

// The lookbehind needs the character before each match, so the search must go on within the whole
// text and not in a remainder cut off after the last match. The two-byte letter in each group
// makes byte and character positions differ.
TEST(RulesReplacement, LongTextMatchesEverywhere) {
  std::string text;
  std::string expected;
  for (int i = 0; i < 200000; ++i) {
    text += "\xCE\x95" "ab";
    expected += "\xCE\x95" "aB";
  }
  const rules::ReplacementResult result = rules::ApplyReplacementList(text, "(?<=a)b", "B");
  EXPECT_TRUE(result.problems.empty());
  // Compared inside EXPECT_TRUE so that a failure does not print two strings of 800,000 bytes.
  EXPECT_TRUE(result.text == expected);
}

// ---- Filtering stored clips ---------------------------------------------

rules::StoredClip StoredClip(std::int64_t id, std::string type) {
  // Same name, title and URL as Clip, so conditions on them behave alike in both. The text is not
  // part of a stored clip; the planner asks for it through a callback.
  return {id, "Clip name", "Untitled - Notepad", "http://example.com/page", std::move(type)};
}

// A move is planned only if the deciding rule names an existing category other than the shown one
// and the default. Ignore rules, deleted categories and folders that are no number leave the clip
// where it is.
TEST(RulesFilter, EachClipMovesOnlyToAnotherExistingCategory) {
  // The list shows category 2; 1 is the default; 9 was deleted.
  const rules::FilterScope scope{2, 1, true};
  // Stands in for the category table: 9 is absent, so a rule pointing there plans nothing.
  auto exists = [](std::int64_t id) { return id == 1 || id == 2 || id == 5; };
  auto to = [](Rule rule, std::string folder) {
    rule.folderName = std::move(folder);
    return rule;
  };
  const Rule isImage = OneCondition("6", "-", "");
  const Rule hasAbc = OneCondition("0", "0", "abc");
  const Rule lacksAbc = OneCondition("0", "1", "abc");
  struct Case {
    const char* what;
    Rule rule;
    std::string type;
    std::string text;
    // Target category, or empty when the clip has to stay.
    std::optional<std::int64_t> movedTo;
  };
  const std::vector<Case> cases = {
      {"to another category", to(hasAbc, " 5 "), "Text", "xxABCxx", 5},
      {"to the shown category", to(hasAbc, "2"), "Text", "abc", std::nullopt},
      {"to the default category", to(hasAbc, "1"), "Text", "abc", std::nullopt},
      {"an ignore rule", to(hasAbc, ""), "Text", "abc", std::nullopt},
      {"a deleted category", to(hasAbc, "9"), "Text", "abc", std::nullopt},
      {"a category that is no id", to(hasAbc, "5x"), "Text", "abc", std::nullopt},
      {"no rule matches", hasAbc, "Text", "xyz", std::nullopt},
      {"contains sees the real text", hasAbc, "RTF", "the abc", 5},
      {"does not contain sees the real text", lacksAbc, "Text", "the abc", std::nullopt},
      {"does not contain, other text", lacksAbc, "Drop Files", "C:\\x.txt", 5},
      {"an image has no text", lacksAbc, "Bitmap", "abc", 5},
      {"Is Image: bitmap", isImage, "Bitmap", "", 5},
      {"Is Image: metafile", isImage, " Metafile", "", 5},
      {"Is Image: text", isImage, "Text", "", std::nullopt},
      {"Is Text: unknown type", OneCondition("4", "-", ""), "Sound", "", std::nullopt},
  };
  for (const Case& c : cases) {
    MapRules source;
    source.rows = {{"r", c.rule}};
    source.order = "r\r\n";
    // Records which clips had their text fetched, so the test can check that payloads are read on
    // demand.
    std::vector<std::int64_t> textsRead;
    const std::vector<rules::ClipMove> moves = rules::PlanClipMoves(
        source, {StoredClip(7, c.type)}, scope,
        [&](std::int64_t id) {
          textsRead.push_back(id);
          return c.text;
        },
        exists);
    std::vector<rules::ClipMove> expected;
    if (c.movedTo) expected.push_back({7, *c.movedTo});
    EXPECT_EQ(moves, expected) << c.what;
    // The text is fetched once if the rule tests it and the clip is no image, otherwise not at
    // all. The Bitmap row supplies "abc" but still counts as having no text, so "does not contain"
    // holds for it.
    const bool textTested = c.rule.field1 == "0";
    EXPECT_EQ(textsRead.size(), textTested && !store::IsImageType(c.type) ? 1u : 0u) << c.what;
  }
}

// Clip 10 satisfies both rules and goes to 5 because Images comes first in the order. Clip 11 is
// an image too, clip 12 matches by name and goes to 3, and clip 13 matches neither and is missing
// from the plan.
TEST(RulesFilter, AdjacentClipsMoveInTheirOrderAndNothingMovesWithRulesOff) {
  MapRules source;
  Rule images = OneCondition("6", "-", "");
  images.name = "Images";
  Rule work = OneCondition("3", "0", "work");
  work.name = "Work";
  work.folderName = "3";
  source.rows = {{"Images", images}, {"Work", work}};
  source.order = "Images\r\nWork\r\n";
  std::vector<rules::StoredClip> clips = {StoredClip(10, "Bitmap"), StoredClip(11, "Metafile"),
                                          StoredClip(12, "Text"), StoredClip(13, "Text")};
  clips[2].name = "Work notes";  // the first matching rule decides: Images does not hold
  clips[0].name = "Work shot";   // Images holds first
  auto noText = [](std::int64_t) { return std::string(); };
  auto exists = [](std::int64_t) { return true; };

  EXPECT_EQ(rules::PlanClipMoves(source, clips, {2, 1, true}, noText, exists),
            (std::vector<rules::ClipMove>{{10, 5}, {11, 5}, {12, 3}}));

  // The first plan filled the log. Once it is emptied, an empty log after the second call shows
  // that switched-off rules are not even looked up.
  source.asked.clear();
  EXPECT_TRUE(rules::PlanClipMoves(source, clips, {2, 1, false}, noText, exists).empty());
  EXPECT_TRUE(source.asked.empty());
}

// Database with a default category 1, a shown category 2 and a target 3. Its one rule sends clips
// whose text lacks "secret" to 3, and also carries a prompt, a paste window and a replacement,
// which filtering must leave unused.
class RulesFilterStore : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(dir.File("stashling.db3"));
    store::CreateTables(db);
    db.ExecSQL(
        "INSERT INTO CATEGORIES (ROWID,ParentID,CatName) VALUES (1,0,'Default'),(2,0,'Shown'),"
        "(3,0,'Work');"
        "INSERT INTO RULES (Name,Field1,Op1,Val1,Field2,Op2,Val2,Logic,FolderName,Prompt,"
        "PasteWin,RepSrc,RepNew) VALUES ('NotSecret','0','1','secret','-','-','','0','3','1',"
        "'Untitled - Notepad','a','b');");
    store::WriteSetting(db, "RuleSeq", "NotSecret\r\n");
  }

  // Puts the clip into category 2, the one being filtered, with the recorded size taken from the
  // payload. Returns the new id.
  std::int64_t AddClip(const std::string& name, const std::string& type, const std::string& payload) {
    std::istringstream data(payload);
    return store::InsertClip(db, {2, name, static_cast<std::int64_t>(payload.size()), "", "", type, ""},
                             data);
  }

  // Names and category ids in insertion order, with the ids as text, for comparing the whole table
  // at once.
  std::vector<std::vector<std::string>> Categories() {
    return storetest::Rows(db, "SELECT Name,CatID FROM CLIPDATA ORDER BY ROWID");
  }

  // Members are destroyed in reverse order, so db goes before the directory that holds its file;
  // keep them declared this way round.
  storetest::TempDir dir;
  store::Database db;
};

// For RTF clips the rule has to see the readable text, not the markup. The bold "SECRET" is
// visible and matches regardless of case, so that clip stays. The "secret" inside the {\*\x ...}
// group is an ignorable destination and no part of the text, so that clip moves.
TEST_F(RulesFilterStore, RulesSeeTheStoredTextAndOnlyTheCategoryChanges) {
  const std::int64_t plain = AddClip("plain", "Text", "nothing to hide");
  const std::int64_t hidden = AddClip("hidden", "Text", "my secret");
  const std::int64_t rich = AddClip("rich", "RTF", "{\\rtf1 a {\\b SECRET} b}");
  const std::int64_t richPlain = AddClip("rich plain", "RTF", "{\\rtf1 {\\*\\x secret} b}");
  const std::vector<rules::StoredClip> clips = {
      {plain, "plain", "", "", "Text"},
      {hidden, "hidden", "", "", "Text"},
      {rich, "rich", "", "", "RTF"},
      {richPlain, "rich plain", "", "", "RTF"}};

  const std::vector<rules::ClipMove> moves = rules::FilterStoredClips(db, clips, {2, 1, true});

  EXPECT_EQ(moves, (std::vector<rules::ClipMove>{{plain, 3}, {richPlain, 3}}));
  EXPECT_EQ(Categories(), (std::vector<std::vector<std::string>>{
                              {"plain", "3"}, {"hidden", "2"}, {"rich", "2"}, {"rich plain", "3"}}));
  // Neither the prompt nor the replacements act here.
  EXPECT_EQ(store::ReadClipNotes(db, plain), "");
  const std::string payload = "nothing to hide";
  EXPECT_EQ(store::ReadPayload(db, plain), store::Bytes(payload.begin(), payload.end()));
  EXPECT_TRUE(storetest::NoOpenStatements(db));
}

// Both clips qualify, but the trigger refuses the update of the second. SQLite's ABORT undoes just
// the failing statement, so a move made by an earlier statement has to be rolled back by the
// filter itself.
TEST_F(RulesFilterStore, AFailingMoveLeavesEveryClipWhereItWas) {
  const std::int64_t first = AddClip("first", "Text", "a");
  const std::int64_t second = AddClip("second", "Text", "b");
  db.ExecSQL(
      "CREATE TRIGGER refuse BEFORE UPDATE OF CatID ON CLIPDATA WHEN NEW.Name='second' "
      "BEGIN SELECT RAISE(ABORT,'disk gone'); END;");
  const std::vector<rules::StoredClip> clips = {{first, "first", "", "", "Text"},
                                                {second, "second", "", "", "Text"}};

  EXPECT_THROW(rules::FilterStoredClips(db, clips, {2, 1, true}), store::StoreError);
  EXPECT_EQ(Categories(), (std::vector<std::vector<std::string>>{{"first", "2"}, {"second", "2"}}));

  db.ExecSQL("DROP TRIGGER refuse");
  // Running again after the failure shows that the database is still usable and that both clips
  // then move.
  EXPECT_EQ(rules::FilterStoredClips(db, clips, {2, 1, true}).size(), 2u);
  EXPECT_EQ(Categories(), (std::vector<std::vector<std::string>>{{"first", "3"}, {"second", "3"}}));
}

// Bitmaps and metafiles share one code, which is why a single "Is Image" condition covers both.
TEST(RulesEvaluation, KindCodesOfClipKinds) {
  EXPECT_EQ(rules::KindCodeOf(store::ClipKind::Text), rules::kKindText);
  EXPECT_EQ(rules::KindCodeOf(store::ClipKind::Rtf), rules::kKindRtf);
  EXPECT_EQ(rules::KindCodeOf(store::ClipKind::Bitmap), rules::kKindImage);
  EXPECT_EQ(rules::KindCodeOf(store::ClipKind::Metafile), rules::kKindImage);
  EXPECT_EQ(rules::KindCodeOf(store::ClipKind::DropFiles), rules::kKindDropFiles);
}

}  // namespace
