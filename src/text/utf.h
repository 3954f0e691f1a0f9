// UTF-8 <-> UTF-16 conversion and the small text helpers the core shares.
// Core text is UTF-8; Windows counts characters in UTF-16 code units.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// Invalid UTF-8 bytes become U+FFFD; lone surrogates in UTF-16 become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The code point that starts at utf8[i], moving i past it, as Utf8ToUtf16
// reads it: a malformed sequence gives U+FFFD and consumes its longest valid
// prefix (at least one byte). i must be below utf8.size().
char32_t DecodeUtf8(std::string_view utf8, std::size_t& i);

// The bytes of a code point in UTF-8, and the code point appended as them.
std::size_t Utf8Length(char32_t cp);
void AppendUtf8(std::string& out, char32_t cp);

// The UTF-16 units of a code point, one or a surrogate pair, to emit(char16_t).
template <typename Emit>
void EncodeUtf16(char32_t cp, Emit&& emit) {
  if (cp >= 0x10000) {
    const char32_t v = cp - 0x10000;
    emit(static_cast<char16_t>(0xD800 + (v >> 10)));
    emit(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
  } else {
    emit(static_cast<char16_t>(cp));
  }
}

// UTF-16 units handed over one at a time, paired into code points as
// Utf16ToUtf8 pairs them: a surrogate pair is one code point, a lone
// surrogate U+FFFD. A long text converts without a UTF-16 copy of it.
class Utf16Decoder {
 public:
  // Calls emit(char32_t) for each code point the unit completes.
  template <typename Emit>
  void Add(char16_t unit, Emit&& emit) {
    if (high_ != 0) {
      const char16_t high = high_;
      high_ = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        emit(0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(unit) - 0xDC00));
        return;
      }
      emit(kReplacement);
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      emit(kReplacement);
    } else {
      emit(char32_t(unit));
    }
  }
  // The text ends: a high surrogate still waiting is lone.
  template <typename Emit>
  void Finish(Emit&& emit) {
    if (high_ != 0) emit(kReplacement);
    high_ = 0;
  }

  static constexpr char32_t kReplacement = 0xFFFD;

 private:
  char16_t high_ = 0;
};

// True when every byte belongs to a well-formed UTF-8 sequence.
bool IsValidUtf8(std::string_view utf8);

// Number of UTF-16 code units the text takes, as Windows counts characters.
std::size_t Utf16Length(std::string_view utf8);

// Folds only the ASCII letters, as the program's own comparisons do.
inline char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string UpperAscii(std::string_view s);

}  // namespace text
