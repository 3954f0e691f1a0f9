/*
 * Formats a clip's time as the user's own locale writes a long time, by filling a Windows
 * SYSTEMTIME and converting the result to a narrow string.
 */
#include "capture/win/locale_time.h"

#include <windows.h>

#include "text/win/wide.h"

namespace capture::win {

std::optional<std::string> LocaleLongTime::FormatLongTime(const text::DateTime& time) const {
  SYSTEMTIME at{};
  at.wYear = static_cast<WORD>(time.year);
  at.wMonth = static_cast<WORD>(time.month);
  at.wDay = static_cast<WORD>(time.day);
  at.wHour = static_cast<WORD>(time.hour);
  at.wMinute = static_cast<WORD>(time.minute);
  at.wSecond = static_cast<WORD>(time.second);
  // No format string and no flags: the user's own long time format, seconds included.
  wchar_t buffer[128];
  const int length = GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &at, nullptr, buffer,
                                     static_cast<int>(sizeof buffer / sizeof buffer[0]));
  // The returned length counts the terminating null: 0 is a failure and 1 an empty text, so
  // neither gives a time.
  if (length <= 1) return std::nullopt;
  return Narrow(std::wstring(buffer, static_cast<std::size_t>(length - 1)));
}

}  // namespace capture::win
