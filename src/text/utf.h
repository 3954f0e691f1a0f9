// UTF-8 <-> UTF-16 conversion and the small text helpers the core shares.
// Core text is UTF-8; Windows counts characters in UTF-16 code units.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Invalid UTF-8 bytes become U+FFFD; lone surrogates in UTF-16 become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// True when every byte belongs to a well-formed UTF-8 sequence.
bool IsValidUtf8(std::string_view utf8);

// Number of UTF-16 code units the text takes, as Windows counts characters.
std::size_t Utf16Length(std::string_view utf8);

// Folds only the ASCII letters, as the program's own comparisons do.
std::string UpperAscii(std::string_view s);

}  // namespace text
