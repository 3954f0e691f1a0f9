// The PastePicker window: a small borderless list of the newest clips at
// the caret of the application the user types in. Enter, a double click or
// "Paste &Item" of its pop-up menu choose the selected entry; Esc, or the
// window losing the activation (the user clicks elsewhere), closes it with
// nothing chosen. The right button selects the entry under the pointer and
// opens the pop-up menu there.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "paste/recent_clips.h"

namespace paste::win {

class TfrmCTRLV {
 public:
  static constexpr int kLstClipsId = 100;
  static constexpr int kPasteItemId = 1;
  static constexpr int kItemPropertiesId = 2;

  enum class Result { Cancel, Paste, Properties };
  struct Choice {
    Result result = Result::Cancel;
    std::int64_t clipId = 0;  // the entry's own clip, for Paste and Properties
  };

  // Shows the clips (at least one) modally over the owner with the first
  // entry selected. `place` runs once the window exists, before it shows:
  // it activates and places it. "Item &Properties" is enabled when
  // propertiesEnabled says so.
  static Choice Execute(HWND owner, const std::vector<RecentClip>& clips,
                        const std::function<void(HWND)>& place,
                        const std::function<bool()>& propertiesEnabled);
};

}  // namespace paste::win
