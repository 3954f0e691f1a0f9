// The rules as they were read last. A copy's rules are read from the store
// at every copy, so that edits count at once; but the capture must not wait
// while another connection (the clip writer) commits, so when the store is
// busy the rules read at an earlier copy decide, as long as this window has
// changed nothing in the store since (`Stamp`). Kept: the rule order, every
// rule it names, and whether each category they file into exists.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "rules/rule_evaluation.h"

namespace rules {

class RememberedRules : public RuleSource {
 public:
  // What the rules were read under: the store and the count of changes the
  // reader's own connection had made to it.
  struct Stamp {
    std::string store;
    std::int64_t changes = 0;
    bool operator==(const Stamp& other) const {
      return store == other.store && changes == other.changes;
    }
  };
  using CategoryExists = std::function<bool(std::int64_t id)>;

  // Reads the order and each rule it names from `source`, and each of their
  // categories through `exists`. Throws what they throw, keeping what was
  // kept before.
  void Remember(RuleSource& source, const CategoryExists& exists, const Stamp& stamp);
  // Kept, and read under this stamp.
  bool Holds(const Stamp& stamp) const { return known_ && stamp_ == stamp; }
  void Forget() { known_ = false; }

  // The rules as kept (none before Remember).
  std::string RuleOrder() override { return order_; }
  std::optional<Rule> FindRule(const std::string& name) override;
  bool CategoryKnownToExist(std::int64_t id) const { return categories_.count(id) > 0; }

 private:
  bool known_ = false;
  Stamp stamp_;
  std::string order_;
  std::map<std::string, Rule> rules_;
  std::set<std::int64_t> categories_;  // those that exist
};

}  // namespace rules
