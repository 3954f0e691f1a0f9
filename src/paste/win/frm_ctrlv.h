// The PastePicker window: a small borderless list of the newest clips at
// the caret of the application the user types in. Typing narrows the list
// to the clips that match what is typed (shown at its foot); Backspace
// widens it again. Enter, a double click or
// "Paste &Item" of its pop-up menu choose the selected entry; Esc, or the
// window losing the activation (the user clicks elsewhere), closes it with
// nothing chosen. The right button selects the entry under the pointer and
// opens the pop-up menu there.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "paste/recent_clips.h"

namespace paste::win {

class TfrmCTRLV {
 public:
  static constexpr int kLstClipsId = 100;
  static constexpr int kPasteItemId = 1;
  static constexpr int kItemPropertiesId = 2;
  static constexpr int kTypedId = 101;  // the typed text, under the list

  enum class Result { Cancel, Paste, Properties };
  struct Choice {
    Result result = Result::Cancel;
    std::int64_t clipId = 0;  // the entry's own clip, for Paste and Properties
  };

  // Shows the clips (at least one) modally over the owner with the first
  // entry selected. `place` runs once the window exists, before it shows:
  // it activates and places it. "Item &Properties" is enabled when
  // propertiesEnabled says so. `narrow` gives the clips for a typed text;
  // without it typing only moves the selection, as in any list.
  using Matcher = std::function<std::vector<RecentClip>(const std::string& typed)>;
  static Choice Execute(HWND owner, const std::vector<RecentClip>& clips,
                        const std::function<void(HWND)>& place,
                        const std::function<bool()>& propertiesEnabled,
                        const Matcher& narrow = {});
};

}  // namespace paste::win
