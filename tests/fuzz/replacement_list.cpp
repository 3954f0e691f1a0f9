// A rule's search list, replacement list and the clip text, in that order,
// separated by the first two NULs (the text may hold more).
#include "fuzz_check.h"
#include "rules/replacement.h"
#include "text/lines.h"
#include "text/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::Text(data, size);
  const std::size_t first = input.find('\0');
  if (first == std::string_view::npos) return 0;
  const std::size_t second = input.find('\0', first + 1);
  if (second == std::string_view::npos) return 0;
  const std::string_view search = input.substr(0, first);
  const std::string_view replace = input.substr(first + 1, second - first - 1);
  const std::string_view text = input.substr(second + 1);

  const rules::ReplacementResult result = rules::ApplyReplacementList(text, search, replace);
  const std::size_t entries = text::TextLines(search).size();
  for (const rules::ReplacementProblem& problem : result.problems) {
    FUZZ_CHECK(problem.entry < entries);
    FUZZ_CHECK(!problem.message.empty());
  }
  // Nothing to apply, or nothing that could be applied: the text is untouched.
  if (result.problems.size() == entries) FUZZ_CHECK(result.text == text);
  // Groups are cut at character boundaries and escapes make whole characters,
  // so UTF-8 stays UTF-8; only \C may split a character.
  if (text::IsValidUtf8(text) && text::IsValidUtf8(replace) &&
      search.find("\\C") == std::string_view::npos) {
    FUZZ_CHECK(text::IsValidUtf8(result.text));
  }
  return 0;
}
