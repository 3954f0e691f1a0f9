// The one place where core UTF-8 text meets the UTF-16 of Win32 calls.
#pragma once

#include <string>
#include <string_view>

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);
