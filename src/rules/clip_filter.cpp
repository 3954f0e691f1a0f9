#include "rules/clip_filter.h"

#include <optional>

#include "rules/rule_store.h"
#include "store/clip_repository.h"
#include "text/lines.h"
#include "text/rtf.h"

namespace rules {
namespace {

// Whether a rule of the order tests the clip text: reading and converting
// every selected clip's payload is wasted on rules that never look at it.
bool SomeRuleTestsText(RuleSource& rules) {
  for (const std::string& name : RuleOrderNames(rules.RuleOrder())) {
    const std::optional<Rule> rule = rules.FindRule(name);
    if (rule && (rule->field1 == "0" || rule->field2 == "0")) return true;
  }
  return false;
}

}  // namespace

int KindCodeOfType(std::string_view type) {
  const std::optional<store::ClipKind> kind = store::KindOfType(type);
  return kind ? KindCodeOf(*kind) : 0;
}

std::vector<ClipMove> PlanClipMoves(RuleSource& rules, const std::vector<StoredClip>& clips,
                                    const FilterScope& scope,
                                    const std::function<std::string(std::int64_t clipId)>& clipText,
                                    const std::function<bool(std::int64_t id)>& categoryExists) {
  std::vector<ClipMove> moves;
  if (!scope.rulesEnabled) return moves;
  const std::string defaultId = std::to_string(scope.defaultCategoryId);
  // Worked out once for the whole run, since the rules are the same for each clip.
  const bool readText = SomeRuleTestsText(rules);
  for (const StoredClip& clip : clips) {
    ClipFacts facts;
    facts.name = clip.name;
    facts.windowTitle = clip.window;
    facts.url = clip.url;
    facts.kindCode = KindCodeOfType(clip.type);
    if (readText && facts.kindCode != kKindImage) facts.text = clipText(clip.id);
    const RuleOutcome outcome = EvaluateRules(rules, facts, defaultId);
    if (outcome.ignore) continue;
    const std::optional<std::int64_t> target = CategoryIdOf(outcome.categoryId);
    // The id comparisons come first and spare a category lookup. With category 5 shown and 1 as
    // default, targets 5 and 1 leave the clip in place, while 7 moves it if that category exists.
    if (!target || *target == scope.shownCategoryId || *target == scope.defaultCategoryId ||
        !categoryExists(*target))
      continue;
    moves.push_back({clip.id, *target});
  }
  return moves;
}

std::vector<ClipMove> FilterStoredClips(store::Database& db, const std::vector<StoredClip>& clips,
                                        const FilterScope& scope) {
  StoreRuleSource rules(db);
  const std::vector<ClipMove> moves = PlanClipMoves(
      rules, clips, scope,
      [&db](std::int64_t clipId) {
        // The payload needs a name of its own: the view below points into its bytes, which must
        // live until the text has been made.
        const store::Bytes payload = store::ReadPayload(db, clipId);
        return text::PlainTextOfPayload(
            std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
      },
      [&db](std::int64_t id) { return store::CategoryExists(db, id); });
  // Groups the moves: if one throws, Commit is not reached and the earlier ones do not stay
  // either.
  store::Savepoint change(db);
  for (const ClipMove& move : moves) store::MoveClipToCategory(db, move.clipId, move.categoryId);
  change.Commit();
  return moves;
}

}  // namespace rules
