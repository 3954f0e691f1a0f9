/*
 * Reads the system's local time to the whole second, dropping milliseconds and weekday.
 */
#include "platform/win/clock.h"

#include <windows.h>

namespace platform::win {

text::DateTime WinClock::Now() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return text::DateTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

}  // namespace platform::win
