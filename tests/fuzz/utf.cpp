// UTF-8 and UTF-16 conversion of outside text: the bytes as UTF-8, and the
// same bytes as little-endian UTF-16 units.
#include "fuzz_check.h"
#include "text/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view utf8 = fuzz::Text(data, size);
  const std::u16string units = text::Utf8ToUtf16(utf8);
  FUZZ_CHECK(text::Utf16Length(utf8) == units.size());
  // After one pass the text is valid: a second pass changes nothing.
  const std::string clean = text::Utf16ToUtf8(units);
  FUZZ_CHECK(text::Utf16ToUtf8(text::Utf8ToUtf16(clean)) == clean);
  FUZZ_CHECK(text::UpperAscii(utf8).size() == utf8.size());

  std::u16string wide(size / 2, u'\0');
  for (std::size_t i = 0; i < wide.size(); ++i)
    wide[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  const std::string fromWide = text::Utf16ToUtf8(wide);
  FUZZ_CHECK(text::Utf8ToUtf16(fromWide).size() == wide.size());
  FUZZ_CHECK(text::Utf16ToUtf8(text::Utf8ToUtf16(fromWide)) == fromWide);
  return 0;
}
