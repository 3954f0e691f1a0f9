// "HTML Format" clipboard data: the header offsets and the source address.
#include "capture/capture_core.h"
#include "fuzz_check.h"
#include "text/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::Text(data, size);
  const capture::HtmlFormatParts parts = capture::ParseHtmlFormat(input);
  // Both parts are cut out of the data, never made up or read past it.
  FUZZ_CHECK(parts.fragment.empty() || input.find(parts.fragment) != std::string_view::npos);
  FUZZ_CHECK(parts.url.empty() || input.find(parts.url) != std::string_view::npos);
  FUZZ_CHECK(parts.url.find_first_of("\r\n") == std::string::npos);
  // The fragment becomes the clip's notes: text, never raw bytes.
  FUZZ_CHECK(text::IsValidUtf8(parts.fragment));
  return 0;
}
