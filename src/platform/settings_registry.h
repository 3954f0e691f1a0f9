// The program's settings key in the current user's registry
// ("Software\VELNOR\Stashling\Settings").
#pragma once

#include <optional>
#include <string>

namespace platform {

class SettingsRegistry {
 public:
  virtual ~SettingsRegistry() = default;
  // nullopt when the value is missing or cannot be read.
  virtual std::optional<std::string> ReadString(const std::string& name) = 0;
  // Failures are ignored by every caller; the result is for tests.
  virtual bool WriteString(const std::string& name, const std::string& value) = 0;
};

}  // namespace platform
