// The rules kept from the last reading, which decide a copy while the store
// is busy: what is kept, that a failed reading keeps the older one whole, and
// when they no longer hold.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "rules/remembered_rules.h"

namespace {

using rules::RememberedRules;
using rules::Rule;

class Source : public rules::RuleSource {
 public:
  std::string order;
  std::map<std::string, Rule> rows;
  std::string failAt;  // FindRule of this name throws, as a busy store does
  std::vector<std::string> asked;

  std::string RuleOrder() override { return order; }
  std::optional<Rule> FindRule(const std::string& name) override {
    asked.push_back(name);
    // The name is logged before this throw, so asked also contains the name whose reading failed.
    if (name == failAt) throw std::runtime_error("busy");
    const auto row = rows.find(name);
    if (row == rows.end()) return std::nullopt;
    return row->second;
  }
};

Rule Filing(const std::string& name, const std::string& folder) {
  Rule rule;
  rule.name = name;
  rule.folderName = folder;
  return rule;
}

// The stamp pairs a store path with a change count. Later tests vary one part at a time, such as 7
// to 8, to see the rules stop holding.
const RememberedRules::Stamp kStamp{"C:\\clips.db3", 7};

TEST(RememberedRules, KeepsTheOrderEachRuleItNamesOnceAndWhichOfTheirCategoriesExist) {
  Source source;
  source.order = "files\r\nblank\r\nmissing\r\nfiles\r\ngone\r\nignores\r\n";
  source.rows = {{"files", Filing("files", " 5 ")},  // blanks around the id, as stored
                 {"blank", Filing("blank", "12")},
                 {"gone", Filing("gone", "9")},
                 {"ignores", Filing("ignores", "")},
                 {"unlisted", Filing("unlisted", "5")}};
  const std::set<std::int64_t> existing{5, 12};
  std::vector<std::int64_t> checked;
  RememberedRules kept;
  // The callback stands in for the category lookup and logs its calls, so both the ids looked up
  // and their order can be compared.
  kept.Remember(source,
                [&](std::int64_t id) {
                  checked.push_back(id);
                  return existing.count(id) > 0;
                },
                kStamp);

  EXPECT_EQ(kept.RuleOrder(), source.order);
  // files is listed twice but asked for once. missing is asked for although it has no row, and
  // unlisted is not, since the order does not name it.
  EXPECT_EQ(source.asked, (std::vector<std::string>{"files", "blank", "missing", "gone", "ignores"}));
  const struct {
    const char* name;
    bool found;
  } cases[] = {{"files", true}, {"blank", true},     {"gone", true},
               {"ignores", true}, {"missing", false}, {"unlisted", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Rule> rule = kept.FindRule(c.name);
    ASSERT_EQ(rule.has_value(), c.found);
    if (c.found) {
      EXPECT_EQ(rule->folderName, source.rows[c.name].folderName);
    }
  }
  // Ids follow the rule order: " 5 " is read as 5, then 12 and 9. The empty folder of ignores and
  // the absent rule missing lead to no lookup.
  EXPECT_EQ(checked, (std::vector<std::int64_t>{5, 12, 9}));
  for (const auto& [id, exists] :
       std::map<std::int64_t, bool>{{5, true}, {12, true}, {9, false}, {3, false}}) {
    // 9 was looked up and not found, while 3 was not looked up because no rule names it. Both give
    // false.
    EXPECT_EQ(kept.CategoryKnownToExist(id), exists) << id;
  }
}

TEST(RememberedRules, AReadingThatFailsKeepsTheRulesReadBeforeWhole) {
  Source first;
  first.order = "a\r\n";
  first.rows = {{"a", Filing("a", "5")}};
  RememberedRules kept;
  kept.Remember(first, [](std::int64_t) { return true; }, kStamp);

  Source second;
  second.order = "b\r\nc\r\n";
  second.rows = {{"b", Filing("b", "6")}, {"c", Filing("c", "7")}};
  // b is read successfully before c throws, so rules stored one by one as they arrive would leave
  // b behind and fail the checks below.
  second.failAt = "c";
  const RememberedRules::Stamp later{kStamp.store, kStamp.changes + 1};
  EXPECT_THROW(kept.Remember(second, [](std::int64_t) { return true; }, later),
               std::runtime_error);
  EXPECT_EQ(kept.RuleOrder(), "a\r\n");
  EXPECT_TRUE(kept.FindRule("a").has_value());
  EXPECT_FALSE(kept.FindRule("b").has_value());
  EXPECT_TRUE(kept.CategoryKnownToExist(5));
  EXPECT_FALSE(kept.CategoryKnownToExist(6));
  EXPECT_TRUE(kept.Holds(kStamp));
  // The stamp must stay the old one as well. Taking the new stamp with the old rules would make
  // them pass as current.
  EXPECT_FALSE(kept.Holds(later));
}

TEST(RememberedRules, HoldOnlyUnderTheStampTheyWereReadUnder) {
  RememberedRules kept;
  EXPECT_FALSE(kept.Holds(kStamp));  // nothing read yet
  Source source;
  // The source has an empty order and no rows. A reading that finds no rules still counts as a
  // reading and holds under its stamp.
  kept.Remember(source, [](std::int64_t) { return true; }, kStamp);
  const struct {
    RememberedRules::Stamp stamp;
    bool holds;
  } cases[] = {{kStamp, true},
               {{kStamp.store, kStamp.changes + 1}, false},  // this window wrote since
               {{"C:\\other.db3", kStamp.changes}, false},   // another store
               {{"", 0}, false}};
  for (const auto& c : cases)
    EXPECT_EQ(kept.Holds(c.stamp), c.holds) << c.stamp.store << " " << c.stamp.changes;
  // After this even the matching stamp is refused, as before the first reading.
  kept.Forget();
  EXPECT_FALSE(kept.Holds(kStamp));
}

}  // namespace
