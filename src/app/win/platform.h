// The Win32 side of the data folder and the backups: files, the settings key
// in the registry, the local clock and the shell's folders.
#pragma once

#include <windows.h>


#include <optional>
#include <string>

#include "app/backup.h"
#include "app/data_folder.h"

namespace app::win {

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

class WinFileSystem : public FileSystem {
 public:
  bool FileExists(const std::string& path) override;
  bool DirectoryExists(const std::string& path) override;
  bool CreateFolder(const std::string& path) override;
  bool CopyOver(const std::string& from, const std::string& to) override;
  // May cross drives (copy and delete).
  bool MoveNoReplace(const std::string& from, const std::string& to) override;
  bool RemoveFile(const std::string& path) override;
  bool RemoveFolder(const std::string& path) override;
};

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

class WinClock : public Clock {
 public:
  text::DateTime Now() override;
};

// Folder of the running program file, without a trailing backslash.
std::string ExeFolder();

// The current user's roaming application-data folder; nullopt when the shell
// has none.
std::optional<std::string> AppDataFolder();

}  // namespace app::win
