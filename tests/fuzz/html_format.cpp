// "HTML Format" clipboard data: the header offsets and the source address.
#include "capture/capture_core.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::Text(data, size);
  const capture::HtmlFormatParts parts = capture::ParseHtmlFormat(input);
  // Both parts are cut out of the data, never made up or read past it.
  FUZZ_CHECK(parts.fragment.empty() || input.find(parts.fragment) != std::string_view::npos);
  FUZZ_CHECK(parts.url.empty() || input.find(parts.url) != std::string_view::npos);
  FUZZ_CHECK(parts.url.find_first_of("\r\n") == std::string::npos);
  return 0;
}
