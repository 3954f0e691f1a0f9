// A rule's search and replacement lists applied to a clip's text with PCRE2
// on UTF-8. The work of every search is bounded, so no pattern a user types
// can hold up a capture; an entry that cannot be applied leaves the text as
// it was and is reported, never thrown.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules {

// Bounds of one search (the heap limit in KiB).
constexpr unsigned kMatchLimit = 10000000;
constexpr unsigned kDepthLimit = 10000000;
constexpr unsigned kHeapLimitKib = 64 * 1024;
// Entries read of each list, far beyond what a user keeps: a list filled by
// another program costs no more. Search entries beyond are left out, and
// reported as one problem.
constexpr std::size_t kMaxReplacementEntries = 1000;
// The whole list on a clip's text and name together.
constexpr std::chrono::milliseconds kReplacementBudget{400};

struct ReplacementProblem {
  enum class Kind {
    BadPattern,  // the entry does not compile; message and offset from PCRE2
    LimitHit,    // a search ran into a bound or the time budget, or the engine failed
  };
  Kind kind;
  std::size_t entry;  // index in the search list
  std::string message;
};

struct ReplacementResult {
  std::string text;
  std::vector<ReplacementProblem> problems;
};

// Why a search entry does not compile: PCRE2's message and the offset in
// the entry where it stopped.
struct PatternError {
  std::string message;
  std::size_t offset = 0;
};

// Compiles the entry with the options every search uses; nullopt when it
// compiles.
std::optional<PatternError> CheckPattern(std::string_view pattern);

// Each search entry in turn replaces every non-empty match, left to right, in
// the result of the entries before it, by its replacement entry (empty when
// the list has none at that place). Both lists are split at CR, LF or CR LF.
// Once the budget is spent, the entry being searched and those after it are
// left out and reported.
ReplacementResult ApplyReplacementList(std::string_view text, std::string_view searchList,
                                       std::string_view replacementList,
                                       std::chrono::milliseconds budget = kReplacementBudget);

}  // namespace rules
