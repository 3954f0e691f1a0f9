// The spell checker's own options: the dictionary it checks against and the
// words the user added to it with "Add", which can be taken out again.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "text/spelling.h"

namespace browse::win {

constexpr wchar_t kSpellOptionsCaption[] = L"Spelling Options";

struct SpellOptionsIds {
  enum : int { lblDictionary = 100, lstWords, btnRemove };
};

// Modal. The added words as the user left them after OK; nullopt after Cancel.
std::optional<text::WordList> RunSpellOptionsDialog(HWND owner, const std::string& dictionary,
                                                    const text::WordList& words);

}  // namespace browse::win
