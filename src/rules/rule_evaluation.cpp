/*
 * Decides what happens to a captured clip by trying rules in their stored order until one matches.
 * EvaluateRules fetches each named rule from the RuleSource, RuleMatches combines its one or two
 * conditions, and ConditionHolds tests a single field against the clip. The matching rule's
 * columns are then copied into the outcome; with no match, the outcome holds just the default
 * category. Nothing is cached, so each evaluation asks the source again.
 */
#include "rules/rule_evaluation.h"

#include <algorithm>
#include <charconv>

#include "text/lines.h"
#include "text/utf.h"

namespace rules {
namespace {

constexpr char kFieldText = '0';
constexpr char kFieldWindow = '1';
constexpr char kFieldUrl = '2';
constexpr char kFieldName = '3';

// A one-digit code in '0'..last, or -1.
int Code(const std::string& stored, char last) {
  if (stored.size() != 1 || stored[0] < '0' || stored[0] > last) return -1;
  return stored[0] - '0';
}

// Null stands for a field without text; ConditionHolds handles kind fields and unknown codes
// before it dereferences the result.
const std::string* TestedText(char field, const ClipFacts& clip) {
  switch (field) {
    case kFieldText: return &clip.text;
    case kFieldWindow: return &clip.windowTitle;
    case kFieldUrl: return &clip.url;
    case kFieldName: return &clip.name;
    default: return nullptr;
  }
}

bool ConditionHolds(const std::string& field, const std::string& op, const std::string& value,
                    const ClipFacts& clip) {
  const int fieldCode = Code(field, '7');
  if (fieldCode < 0) return false;
  // Field codes 4 to 7 equal the clip kind codes, so the digit is compared directly. A clip with
  // kind code 0 matches none of them.
  if (fieldCode >= kKindText) return clip.kindCode == fieldCode;

  const int opCode = Code(op, '3');
  // Has to come before the comparisons, or an unknown operation would fall into the default branch
  // and count as "does not equal".
  if (opCode < 0) return false;
  // The tested text is folded as it is compared, not copied: it may be a
  // copy of hundreds of megabytes.
  const std::string_view tested = *TestedText(field[0], clip);
  // Only the rule's value is trimmed; blanks around the clip's text count, so " abc" contains
  // "abc" but is not equal to it. Folding covers ASCII letters only.
  const std::string wanted = text::UpperAscii(text::TrimBlanks(value));
  const auto sameFolded = [](char t, char w) { return text::UpperAscii(t) == w; };
  // std::search finds an empty pattern at the start of any text, so an empty value is ruled out
  // first. It is contained in nothing, and "does not contain" then holds for every clip.
  const bool contains =
      !wanted.empty() &&
      std::search(tested.begin(), tested.end(), wanted.begin(), wanted.end(), sameFolded) !=
          tested.end();
  // Passing both ends makes differing lengths unequal, and these iterators let that be settled
  // without reading the text. An empty value equals only an empty text.
  const bool equal =
      std::equal(tested.begin(), tested.end(), wanted.begin(), wanted.end(), sameFolded);
  switch (opCode) {
    case 0: return contains;
    case 1: return !contains;
    case 2: return equal;
    default: return !equal;
  }
}

}  // namespace

int KindCodeOf(store::ClipKind kind) {
  switch (kind) {
    case store::ClipKind::Text: return kKindText;
    case store::ClipKind::Rtf: return kKindRtf;
    case store::ClipKind::Bitmap:
    case store::ClipKind::Metafile: return kKindImage;
    case store::ClipKind::DropFiles: return kKindDropFiles;
  }
  return 0;
}

std::optional<std::int64_t> CategoryIdOf(std::string_view text) {
  std::int64_t id = 0;
  const char* end = text.data() + text.size();
  const auto [rest, error] = std::from_chars(text.data(), end, id);
  // Blanks are not skipped, so " 5" gives nothing; EvaluateRules trims a rule's folder before it
  // reaches the outcome.
  if (error != std::errc() || rest != end) return std::nullopt;
  return id;
}

std::vector<std::string> RuleOrderNames(std::string_view order) {
  return text::BoundedLines(order, kRuleOrderBounds);
}

bool RuleMatches(const Rule& rule, const ClipFacts& clip) {
  const bool first = ConditionHolds(rule.field1, rule.op1, rule.val1, clip);
  // Returns before the second condition is tested, since its columns may hold "-", which would
  // evaluate to false.
  if (rule.logic == "0") return first;
  const bool second = ConditionHolds(rule.field2, rule.op2, rule.val2, clip);
  if (rule.logic == "1") return first && second;
  if (rule.logic == "2") return first || second;
  return false;
}

RuleOutcome EvaluateRules(RuleSource& rules, const ClipFacts& clip,
                          const std::string& defaultCategoryId) {
  for (const std::string& name : RuleOrderNames(rules.RuleOrder())) {
    const std::optional<Rule> rule = rules.FindRule(name);
    // A name left in the order after its rule was deleted finds no rule and is passed over.
    if (!rule || !RuleMatches(*rule, clip)) continue;
    RuleOutcome outcome;
    outcome.categoryId = std::string(text::TrimBlanks(rule->folderName));
    // A matching rule with a blank folder still ends the search: the clip is ignored, and later
    // rules get no chance to file it.
    outcome.ignore = outcome.categoryId.empty();
    outcome.prompt = rule->prompt == "1";
    outcome.pasteWindow = rule->pasteWin;
    outcome.searchList = rule->repSrc;
    outcome.replacementList = rule->repNew;
    outcome.ruleName = rule->name;
    return outcome;
  }
  RuleOutcome outcome;
  outcome.categoryId = defaultCategoryId;
  return outcome;
}

}  // namespace rules
