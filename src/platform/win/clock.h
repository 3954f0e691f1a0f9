// The local clock of Windows.
#pragma once

#include "platform/clock.h"

namespace platform::win {

class WinClock : public Clock {
 public:
  text::DateTime Now() override;
};

}  // namespace platform::win
