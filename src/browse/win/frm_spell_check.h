// The spell-check dialog: the misspelt word, what to change it to, the
// dictionary's suggestions, and Change, Change All, Ignore, Ignore All,
// Add to dictionary and Cancel. It walks the editor's text with a
// text::SpellWalk and makes each change in the editor itself, so the
// editor's own write-back stores it and its undo takes it back.
#pragma once

#include <windows.h>

#include <functional>

#include "text/spelling.h"

namespace browse::win {

constexpr wchar_t kSpellCheckCaption[] = L"Spell Check";

struct SpellCheckIds {
  enum : int {
    lblWord = 100,
    txtWord,
    lblChangeTo,
    txtChangeTo,
    lblSuggestions,
    lstSuggestions,
    btnChange = 110,
    btnChangeAll,
    btnIgnore,
    btnIgnoreAll,
    btnAdd,
  };
};

// Modal, from the walk's current word until the walk ends (IDOK) or the
// user cancels (IDCANCEL). wordAdded runs after each Add to dictionary.
INT_PTR RunSpellCheckDialog(HWND owner, HWND editor, text::SpellWalk& walk,
                            const std::function<void()>& wordAdded);

}  // namespace browse::win
