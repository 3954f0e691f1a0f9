// The folders the shell gives the program.
#pragma once

#include <optional>
#include <string>

namespace platform::win {

// Folder of the running program file, without a trailing backslash.
std::string ExeFolder();

// The current user's roaming application-data folder; nullopt when the shell
// has none.
std::optional<std::string> AppDataFolder();

}  // namespace platform::win
