// The local clock, for the parts of the core that stamp dates.
#pragma once

#include "text/clip_date.h"

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual text::DateTime Now() = 0;
};

}  // namespace platform
