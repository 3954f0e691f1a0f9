// The capture rules: which rule decides a clip's fate, and what that rule
// says. The matching is pure; the rules come from a RuleSource, which the
// store implements (rule_store.h) and tests fake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/clip_kind.h"
#include "text/lines.h"

namespace rules {

// The clip kind codes the rules test with the fields 4..7.
constexpr int kKindText = 4;
constexpr int kKindRtf = 5;
constexpr int kKindImage = 6;
constexpr int kKindDropFiles = 7;

// The code of a clip kind: Text 4, RTF 5, pictures 6, file lists 7.
int KindCodeOf(store::ClipKind kind);

// The category id an outcome names, when it is a decimal number.
std::optional<std::int64_t> CategoryIdOf(std::string_view text);

// One RULES row, every column as its stored text.
struct Rule {
  std::string name;
  std::string field1, op1, val1;
  std::string field2, op2, val2;
  std::string logic;
  std::string folderName;
  std::string prompt;
  std::string pasteWin;
  std::string repSrc;
  std::string repNew;
};

// What the rules look at: the clip as the capture built it.
struct ClipFacts {
  std::string name;
  std::string windowTitle;
  std::string url;
  std::string text;  // empty for images
  int kindCode = 0;
};

struct RuleOutcome {
  std::string categoryId;  // meaningless when ignore is set
  bool ignore = false;
  bool prompt = false;
  std::string pasteWindow;
  std::string searchList;
  std::string replacementList;
  // The rule that matched, empty when none did; lets the caller name the rule
  // when its replacements cannot be applied.
  std::string ruleName;
};

// What of the rule order is read: 1,000 names of at most 1,024 bytes each,
// in the first 1 MiB of "RuleSeq". Every name costs a lookup at every copy;
// a list filled by another program must not hold capture up.
constexpr text::ListBounds kRuleOrderBounds{1000, 1024, 1024 * 1024};
// A rule name the editor takes is within the bound in any script: 256
// UTF-16 units are at most 768 bytes of UTF-8.
constexpr int kMaxRuleNameUnits = 256;

// The names of a rule order text, one per line, empty lines skipped, within
// kRuleOrderBounds.
std::vector<std::string> RuleOrderNames(std::string_view order);

class RuleSource {
 public:
  virtual ~RuleSource() = default;
  // The rule order: names one per line.
  virtual std::string RuleOrder() = 0;
  // The rule of exactly this name, or nothing when there is none or it cannot
  // be read (such a name is skipped, not reported).
  virtual std::optional<Rule> FindRule(const std::string& name) = 0;
};

// Whether the rule's conditions hold for the clip. Values outside the stored
// tables (an unknown field, operation or logic) never match.
bool RuleMatches(const Rule& rule, const ClipFacts& clip);

// The first rule of the order whose conditions hold decides; without one the
// clip goes to the default category untouched. Rules switched off by the user
// are the caller's business: it then files the clip as if no rule matched.
RuleOutcome EvaluateRules(RuleSource& rules, const ClipFacts& clip,
                          const std::string& defaultCategoryId);

}  // namespace rules
