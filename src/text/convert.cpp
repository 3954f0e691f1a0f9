#include "text/convert.h"

#include <cstdint>
#include <limits>

namespace text {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

[[noreturn]] void Fail(std::string_view s) {
  throw ConversionError("'" + std::string(s) + "' is not a valid integer value");
}

}  // namespace

int StrToInt(std::string_view s) {
  std::size_t begin = 0, end = s.size();
  while (begin < end && IsBlank(s[begin])) ++begin;
  while (end > begin && IsBlank(s[end - 1])) --end;

  std::size_t i = begin;
  bool negative = false;
  if (i < end && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  if (i == end) Fail(s);

  // Accumulate in 64 bits and stop as soon as the magnitude leaves the
  // 32-bit range, so long digit runs cannot wrap around.
  const std::int64_t limit =
      negative ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
               : std::numeric_limits<int>::max();
  std::int64_t value = 0;
  for (; i < end; ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') Fail(s);
    value = value * 10 + (c - '0');
    if (value > limit) Fail(s);
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace text
