// Foreign rich text: the check before the rich-text control sees it, and the
// reader of its plain text, and whether the reader can stand in for it. The input read as plain text goes through the
// writer, whose document must pass the check and read back as the text.
#include <algorithm>

#include "fuzz_check.h"
#include "text/lines.h"
#include "text/rtf.h"
#include "text/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::Text(data, size);
  // Copy-back hands what the reader matches to the clipboard without the
  // control: it must be a document the control could take.
  if (text::ReaderMatchesControl(input)) FUZZ_CHECK(text::CheckRtf(input) == text::RtfCheck::Safe);
  text::PlainTextFromRtf(input);
  text::PlainTextOfPayload(input);

  const bool plain = std::none_of(input.begin(), input.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 && c != '\t' && c != '\r' && c != '\n';
  });
  if (!plain || !text::IsValidUtf8(input)) return 0;
  const std::string rtf = text::RtfFromPlainText(input, "Arial", 10);
  FUZZ_CHECK(text::CheckRtf(rtf) == text::RtfCheck::Safe);
  FUZZ_CHECK(text::PlainTextFromRtf(rtf) == text::WithCrLf(input));
  // Every clip captured as text is copied back without the control.
  FUZZ_CHECK(text::ReaderMatchesControl(rtf));
  return 0;
}
