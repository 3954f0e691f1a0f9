// What the user's rules make of one captured clip: whether it is kept, the
// category it goes to, its text and name after the replacements, and the
// actions that follow its storing (the comments prompt, the paste into a
// window). The capture carries the decision out.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rules/rule_evaluation.h"

namespace capture {

struct RuleDecision {
  bool store = true;
  std::int64_t categoryId = 0;
  // Set only when a replacement changed them.
  std::optional<std::string> text;
  std::optional<std::string> name;
  bool prompt = false;
  std::string pasteWindow;
  // The matching rule's name, and what stopped its replacements, once per
  // entry that could not be applied; empty when all went well.
  std::string ruleName;
  std::vector<std::string> problems;
};

// The first matching rule decides; with rules off or none matching, the clip
// goes to the default category untouched. A category the rule names that no
// longer exists (or is no number) gives way to the default one, so no clip
// lands where nobody can see it. Throws store::StoreError when the rules
// cannot be read.
RuleDecision DecideByRules(rules::RuleSource& rules, const rules::ClipFacts& clip, bool rulesOn,
                           std::int64_t defaultCategoryId,
                           const std::function<bool(std::int64_t)>& categoryExists);

}  // namespace capture
