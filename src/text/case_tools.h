// Case changes of a text, on the ASCII letters only: every other character,
// accented letters included, is left as it is. Bytes outside ASCII pass
// through, so the result has the length of the input in bytes and in UTF-16
// units alike.
#pragma once

#include <string>
#include <string_view>

namespace text {

enum class CaseChange {
  Upper,   // a-z to A-Z
  Lower,   // A-Z to a-z
  Toggle,  // a-z to A-Z and A-Z to a-z
  Mixed,   // every run of ASCII letters starts with a capital, the rest small
};

std::string ChangeCase(std::string_view text, CaseChange change);

}  // namespace text
