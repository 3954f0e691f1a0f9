// What the rules make of a captured clip before it is stored.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "capture/rule_steps.h"

namespace {

using capture::DecideByRules;
using capture::RuleDecision;

class OneRule : public rules::RuleSource {
 public:
  explicit OneRule(rules::Rule rule) : rule_(std::move(rule)) {}
  std::string RuleOrder() override { return rule_.name + "\r\n"; }
  std::optional<rules::Rule> FindRule(const std::string& name) override {
    if (name != rule_.name) return std::nullopt;
    return rule_;
  }

 private:
  rules::Rule rule_;
};

// A rule on clips whose name contains "call": filed into `folder`, phone
// numbers written with dots get dashes.
rules::Rule CallRule(const std::string& folder) {
  rules::Rule rule;
  rule.name = "Calls";
  rule.field1 = "3";
  rule.op1 = "0";
  rule.val1 = "call";
  rule.logic = "0";
  rule.folderName = folder;
  rule.prompt = "1";
  rule.pasteWin = "Notes - Editor";
  rule.repSrc = "(\\d{3})\\.(\\d{4})\r";
  rule.repNew = "$1-$2\r";
  return rule;
}

const std::set<std::int64_t> kCategories = {1, 7};
bool Exists(std::int64_t id) { return kCategories.count(id) > 0; }

RuleDecision Decide(const rules::Rule& rule, const rules::ClipFacts& clip, bool rulesOn = true) {
  OneRule source(rule);
  return DecideByRules(source, clip, rulesOn, 1, Exists);
}

rules::ClipFacts TextClip(const std::string& text, int kind = rules::kKindText) {
  return {"call " + text, "Mail", "", text, kind};
}

TEST(CaptureRuleSteps, MatchingRuleFilesRewritesAndAsksForItsActions) {
  const RuleDecision decision = Decide(CallRule(" 7 "), TextClip("555.1234 or Ελλάδα 日本"));
  EXPECT_TRUE(decision.store);
  EXPECT_EQ(decision.categoryId, 7);
  EXPECT_EQ(decision.text, "555-1234 or Ελλάδα 日本");
  EXPECT_EQ(decision.name, "call 555-1234 or Ελλάδα 日本");
  EXPECT_TRUE(decision.prompt);
  EXPECT_EQ(decision.pasteWindow, "Notes - Editor");
  EXPECT_EQ(decision.ruleName, "Calls");
  EXPECT_TRUE(decision.problems.empty());
}

TEST(CaptureRuleSteps, CategoriesThatDoNotExistGiveWayToTheDefault) {
  for (const char* folder : {"9", "x", "7x", "99999999999999999999"}) {
    SCOPED_TRACE(folder);
    const RuleDecision decision = Decide(CallRule(folder), TextClip("555.1234"));
    EXPECT_TRUE(decision.store);
    EXPECT_EQ(decision.categoryId, 1);
  }
}

TEST(CaptureRuleSteps, WhatTheRulesLeaveAlone) {
  // Rules switched off: the default category, nothing else, whatever matches.
  RuleDecision off = Decide(CallRule(""), TextClip("555.1234"), false);
  EXPECT_TRUE(off.store);
  EXPECT_EQ(off.categoryId, 1);
  EXPECT_FALSE(off.text || off.name || off.prompt);
  EXPECT_EQ(off.pasteWindow, "");

  // An ignore rule drops the clip; its paste into a window still follows.
  RuleDecision ignored = Decide(CallRule(""), TextClip("555.1234"));
  EXPECT_FALSE(ignored.store);
  EXPECT_EQ(ignored.pasteWindow, "Notes - Editor");

  // Pictures are never rewritten; nothing to replace leaves text and name.
  RuleDecision picture = Decide(CallRule("7"), {"call 555.1234", "", "", "", rules::kKindImage});
  EXPECT_FALSE(picture.text || picture.name);
  EXPECT_EQ(picture.categoryId, 7);
  RuleDecision unchanged = Decide(CallRule("7"), TextClip("no number"));
  EXPECT_FALSE(unchanged.text || unchanged.name);
}

TEST(CaptureRuleSteps, EntriesThatCannotBeAppliedKeepTheTextAndAreDescribed) {
  rules::Rule rule = CallRule("7");
  rule.repSrc = "(unclosed\rcall\r";
  rule.repNew = "x\rring\r";
  const RuleDecision decision = Decide(rule, TextClip("a call"));
  EXPECT_TRUE(decision.store);
  EXPECT_EQ(decision.text, "a ring");  // the entry after the bad one still counts
  ASSERT_EQ(decision.problems.size(), 2u);  // once for the text, once for the name
  EXPECT_NE(decision.problems[0].find("search entry 1 on the clip's text"), std::string::npos);
  EXPECT_EQ(decision.ruleName, "Calls");
}

}  // namespace
