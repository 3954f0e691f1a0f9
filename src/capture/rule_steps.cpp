/*
 * Turns the outcome of the rules into a decision on one clip: whether it is stored, in which
 * category, and with what rewritten text or name. The decision starts from defaults that later
 * steps override, so each early return hands back a usable result. Replacements come last, the
 * text before the name.
 */
#include "capture/rule_steps.h"

#include <algorithm>
#include <chrono>

#include "rules/replacement.h"
#include "text/lines.h"

namespace capture {
namespace {

// The list applied to one text: the new text when it changed, and each
// entry that could not be applied, described for the user.
std::optional<std::string> Rewritten(const std::string& text, const rules::RuleOutcome& outcome,
                                     std::chrono::steady_clock::time_point deadline,
                                     const char* what, std::vector<std::string>& problems) {
  // Negative once the deadline has passed, as when the text used up the budget before the name's
  // turn; the list then gets 0 ms.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  rules::ReplacementResult result = rules::ApplyReplacementList(
      text, outcome.searchList, outcome.replacementList,
      std::max(left, std::chrono::milliseconds(0)));
  for (const rules::ReplacementProblem& problem : result.problems) {
    problems.push_back("search entry " + std::to_string(problem.entry + 1) + " on the clip's " +
                       what + ": " + problem.message);
  }
  // Nothing means unchanged; problems are in the list by then, even for a text left as it was.
  if (result.text == text) return std::nullopt;
  return std::move(result.text);
}

}  // namespace

RuleDecision DecideByRules(rules::RuleSource& rules, const rules::ClipFacts& clip, bool rulesOn,
                           std::int64_t defaultCategoryId,
                           const std::function<bool(std::int64_t)>& categoryExists) {
  RuleDecision decision;
  decision.categoryId = defaultCategoryId;
  if (!rulesOn) return decision;

  const rules::RuleOutcome outcome =
      rules::EvaluateRules(rules, clip, std::to_string(defaultCategoryId));
  // Set before the ignore test, so a clip that is not stored still carries both.
  decision.ruleName = outcome.ruleName;
  decision.pasteWindow = outcome.pasteWindow;
  if (outcome.ignore) {
    decision.store = false;
    return decision;
  }
  // Without an id, or when its category does not exist, the default set above stays.
  if (const std::optional<std::int64_t> id = rules::CategoryIdOf(outcome.categoryId);
      id && categoryExists(*id))
    decision.categoryId = *id;
  decision.prompt = outcome.prompt;
  if (clip.kindCode != rules::kKindImage && !outcome.searchList.empty()) {
    // Text and name share one budget: together they hold the copy up.
    const auto deadline = std::chrono::steady_clock::now() + rules::kReplacementBudget;
    decision.text = Rewritten(clip.text, outcome, deadline, "text", decision.problems);
    decision.name = Rewritten(clip.name, outcome, deadline, "name", decision.problems);
  }
  return decision;
}

}  // namespace capture
