#include "browse/launch_url.h"

#include <array>

#include "text/utf.h"

namespace browse {
namespace {

bool IsControlOrBlank(char32_t cp) {
  return cp <= 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// Tested as written: WithoutControlsAndBlanks or LaunchAddress has been
// applied by the caller.
bool HasLaunchableScheme(std::string_view url) {
  static constexpr std::array<std::string_view, 4> kSchemes{"HTTP://", "HTTPS://", "FTP://",
                                                            "MAILTO:"};
  const std::string upper = text::UpperAscii(url.substr(0, 8));
  for (std::string_view scheme : kSchemes)
    if (upper.compare(0, scheme.size(), scheme) == 0 && url.size() > scheme.size()) return true;
  return false;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Calls take(code point, its bytes) for each character; bytes that are no
// UTF-8 come as U+FFFD with those bytes.
template <typename Take>
void ForEachCharacter(std::string_view utf8, Take&& take) {
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    const char32_t cp = text::DecodeUtf8(utf8, i);
    take(cp, utf8.substr(start, i - start));
  }
}

bool IsMalformed(char32_t cp, std::string_view bytes) {
  return cp == 0xFFFD && bytes != kReplacement;
}

}  // namespace

std::string WithoutControlsAndBlanks(std::string_view url) {
  std::string kept;
  kept.reserve(url.size());
  // A broken byte stays one character: removing what lies between two must
  // not join them into a control character.
  ForEachCharacter(url, [&](char32_t cp, std::string_view bytes) {
    if (!IsControlOrBlank(cp)) kept += IsMalformed(cp, bytes) ? kReplacement : bytes;
  });
  return kept;
}

bool IsSafeToLaunch(std::string_view url) {
  return HasLaunchableScheme(WithoutControlsAndBlanks(url));
}

std::optional<std::string> LaunchAddress(std::string_view url) {
  if (!IsSafeToLaunch(url)) return std::nullopt;
  // Runs of controls and blanks at either end go, as a browser drops them.
  std::size_t begin = url.size(), end = 0;
  ForEachCharacter(url, [&, at = std::size_t{0}](char32_t cp, std::string_view bytes) mutable {
    if (!IsControlOrBlank(cp)) {
      if (begin == url.size()) begin = at;
      end = at + bytes.size();
    }
    at += bytes.size();
  });
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(end - begin);
  ForEachCharacter(url.substr(begin, end - begin), [&](char32_t cp, std::string_view bytes) {
    if (!IsControlOrBlank(cp) && !IsMalformed(cp, bytes) && cp != '"' && cp != '<' && cp != '>') {
      encoded += bytes;
      return;
    }
    for (char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0xF];
    }
  });
  if (!HasLaunchableScheme(encoded)) return std::nullopt;
  return encoded;
}

}  // namespace browse
