// The text of HTML offered alone ("HTML Format" without text), and the part
// of the clipboard data the user selected.
#include "capture/capture_core.h"
#include "fuzz_check.h"
#include "text/html_text.h"
#include "text/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::Text(data, size);
  const std::string text = text::TextFromHtml(input);
  // A clip's text: UTF-8 whatever came in, each byte worth at most one
  // U+FFFD, line breaks only as CR LF, none at the start, no blank at the end.
  FUZZ_CHECK(text::IsValidUtf8(text));
  FUZZ_CHECK(text.size() <= 3 * input.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == '\n');
    if (text[i] == '\n') FUZZ_CHECK(i > 0 && text[i - 1] == '\r');
  }
  if (!text.empty()) {
    FUZZ_CHECK(text.front() != '\r');
    const char last = text.back();
    FUZZ_CHECK(last != ' ' && last != '\t' && last != '\n');
  }
  // What carries no markup or references stays as it was, blanks collapsed.
  if (input.find_first_of("<&") == std::string_view::npos && text::IsValidUtf8(input) &&
      input.find_first_of(std::string_view(" \t\r\n\f\0", 6)) == std::string_view::npos &&
      input.find("\xC2\xA0") == std::string_view::npos)
    FUZZ_CHECK(text == input);

  const std::string selected = capture::SelectedHtml(input);
  FUZZ_CHECK(selected.empty() || input.find(selected) != std::string_view::npos);
  FUZZ_CHECK(text::IsValidUtf8(selected));
  return 0;
}
