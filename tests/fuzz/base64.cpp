// Base64 text read back into bytes, and bytes written as Base64.
#include "fuzz_check.h"
#include "text/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view encoded = fuzz::Text(data, size);
  // Only the one text the encoder writes decodes.
  if (const auto decoded = text::Base64Decode(encoded))
    FUZZ_CHECK(text::Base64Encode(*decoded) == encoded);
  const std::vector<std::uint8_t> bytes = fuzz::Bytes(data, size);
  FUZZ_CHECK(text::Base64Decode(text::Base64Encode(bytes)) == bytes);
  return 0;
}
