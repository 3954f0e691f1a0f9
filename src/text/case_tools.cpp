/*
 * Changes the case of a text byte by byte on a copy, using plain range tests instead of the
 * locale-dependent C functions.
 */
#include "text/case_tools.h"

namespace text {
namespace {

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
char ToUpper(char c) { return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
char ToLower(char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string ChangeCase(std::string_view text, CaseChange change) {
  std::string out(text);
  // Used by Mixed alone, and carried from one character to the next.
  bool insideWord = false;
  for (char& c : out) {
    switch (change) {
      case CaseChange::Upper: c = ToUpper(c); break;
      case CaseChange::Lower: c = ToLower(c); break;
      case CaseChange::Toggle: c = IsLower(c) ? ToUpper(c) : ToLower(c); break;
      case CaseChange::Mixed:
        // Lower first; then a small letter met outside a word starts one.
        c = ToLower(c);
        // Anything but a letter ends the word, apostrophes and digits included: "don't" becomes
        // "Don'T".
        if (!IsLower(c)) {
          insideWord = false;
        } else if (!insideWord) {
          c = ToUpper(c);
          insideWord = true;
        }
        break;
    }
  }
  return out;
}

}  // namespace text
