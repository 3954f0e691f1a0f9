// Number conversions of setting texts.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace text {

// A text that should hold a whole number and does not.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decimal whole number with optional sign and surrounding blanks; anything
// else (including empty text or a value beyond 32 bits) throws
// ConversionError with the message "'<text>' is not a valid integer value".
int StrToInt(std::string_view s);

}  // namespace text
