// The user's locale long time format, for the creation date of clips.
#pragma once

#include "capture/clip_storage.h"

namespace capture::win {

class LocaleLongTime : public LongTimeFormatter {
 public:
  std::optional<std::string> FormatLongTime(const text::DateTime& time) const override;
};

}  // namespace capture::win
