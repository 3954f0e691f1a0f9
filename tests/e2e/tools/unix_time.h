// The wall clock in milliseconds since 1970, which Wine takes from the host:
// the tests compare it with times taken on the Linux side.
#pragma once

#include <windows.h>

inline long long UnixMilliseconds() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const unsigned long long ticks =
      (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return static_cast<long long>((ticks - 116444736000000000ULL) / 10000);
}
