// The registry: an owned key, string values, and the program's settings key.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/settings_registry.h"

namespace platform::win {

// Owns an open registry key.
class RegKey {
 public:
  RegKey() = default;
  explicit RegKey(HKEY key) : key_(key) {}
  ~RegKey() { Reset(); }
  RegKey(RegKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
  RegKey& operator=(RegKey&& other) noexcept;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  // Opens `subKey` under `parent`, creating it when missing; an empty key on failure.
  static RegKey Create(HKEY parent, const wchar_t* subKey);
  // Opens an existing key; an empty key when it is missing or cannot be opened.
  static RegKey Open(HKEY parent, const wchar_t* subKey, REGSAM access = KEY_READ);

  HKEY Get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }
  void Reset();

 private:
  HKEY key_ = nullptr;
};

// REG_SZ (or REG_EXPAND_SZ, unexpanded) value of an open key; nullopt when
// it is missing, of another type or cannot be read.
std::optional<std::wstring> ReadRegString(HKEY key, const wchar_t* name);
bool WriteRegString(HKEY key, const wchar_t* name, const std::wstring& value);

extern const wchar_t kSettingsKeyPath[];  // L"Software\\VELNOR\\Stashling\\Settings"

// HKEY_CURRENT_USER "Software\VELNOR\Stashling\Settings". The key is opened
// (and created when missing) at the first read or write and closed with the
// object.
class WinSettingsRegistry : public SettingsRegistry {
 public:
  std::optional<std::string> ReadString(const std::string& name) override;
  bool WriteString(const std::string& name, const std::string& value) override;

 private:
  HKEY Key();
  RegKey key_;
  bool opened_ = false;
};

}  // namespace platform::win
