/*
 * Converts between UTF-8 and UTF-16 with two system calls per direction: the first measures the
 * output, the second fills a string of exactly that size.
 */
#include "text/win/wide.h"

#include <windows.h>

#include <climits>

// Invalid input becomes U+FFFD (the system's behaviour without
// MB_ERR_INVALID_CHARS), which matches the portable converters.
std::wstring Widen(std::string_view utf8) {
  // The API takes the length as an int and fails on zero, so empty or longer input returns an
  // empty string here.
  if (utf8.empty() || utf8.size() > INT_MAX) return std::wstring();
  const int inLen = static_cast<int>(utf8.size());
  // Given an explicit input length, the count includes no terminator: the two bytes of "é" give 1.
  const int outLen = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLen, nullptr, 0);
  if (outLen <= 0) return std::wstring();
  std::wstring out(static_cast<std::size_t>(outLen), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLen, out.data(), outLen);
  return out;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty() || wide.size() > INT_MAX) return std::string();
  const int inLen = static_cast<int>(wide.size());
  const int outLen =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), inLen, nullptr, 0, nullptr, nullptr);
  if (outLen <= 0) return std::string();
  std::string out(static_cast<std::size_t>(outLen), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), inLen, out.data(), outLen, nullptr, nullptr);
  return out;
}
