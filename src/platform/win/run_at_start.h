// The current user's "Run" entry that starts the program with Windows.
#pragma once

#include <optional>
#include <string>

namespace platform::win {

extern const wchar_t kRunKeyPath[];  // L"Software\\Microsoft\\Windows\\CurrentVersion\\Run"
extern const wchar_t kRunValueName[];  // L"Stashling"

// The full path of this program's file.
std::string ProgramPath();

// On: the value holds the program's path in quotes, so that a path with
// blanks starts the program. Off: the value is removed. False on failure.
bool SetRunAtStart(bool on, const std::string& programPath);

// The value's data; nullopt when it is absent.
std::optional<std::string> ReadRunAtStart();

}  // namespace platform::win
