#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/base64.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(Base64Test, EncodesKnownVectors) {
  struct Case {
    Bytes bytes;
    const char* encoded;
  };
  const Case cases[] = {
      {BytesOf(""), ""},
      {BytesOf("f"), "Zg=="},
      {BytesOf("fo"), "Zm8="},
      {BytesOf("foo"), "Zm9v"},
      {BytesOf("foob"), "Zm9vYg=="},
      {BytesOf("fooba"), "Zm9vYmE="},
      {BytesOf("foobar"), "Zm9vYmFy"},
      {Bytes{0xFB, 0xFF}, "+/8="},
      {Bytes{0x00, 0x00, 0x00}, "AAAA"},
      {Bytes{0xFF, 0xFF, 0xFF}, "////"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::Base64Encode(c.bytes), c.encoded);
    EXPECT_EQ(text::Base64Decode(c.encoded), c.bytes) << c.encoded;
  }
}

TEST(Base64Test, RoundTripsEveryByteAtEveryOffset) {
  Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  for (std::size_t length = 0; length <= all.size(); length += 1) {
    const Bytes bytes(all.end() - length, all.end());
    const std::string encoded = text::Base64Encode(bytes);
    EXPECT_EQ(encoded.size(), (length + 2) / 3 * 4);
    EXPECT_EQ(text::Base64Decode(encoded), bytes) << length;
  }
}

TEST(Base64Test, RejectsWhatEncodeNeverWrites) {
  const char* const cases[] = {
      "Zg=",        // length not a multiple of four
      "Zm9vY",      // likewise
      "Zg==Zg==",   // padding before the end
      "Z===",       // three padding characters
      "Zg=a",       // padding followed by data
      "Zm9*",       // outside the alphabet
      "Zm9v\r\nAA", // line breaks are not accepted
      "Zh==",       // non-zero bits under the padding
      "Zm9=",       // likewise
      "Zm-_",       // the URL alphabet
  };
  for (const char* c : cases) EXPECT_EQ(text::Base64Decode(c), std::nullopt) << c;
}

}  // namespace
