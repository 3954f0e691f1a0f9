/*
 * Wraps registry keys and string values, and keeps the program's settings on top of them. RegKey
 * owns its handle, while ReadRegString and WriteRegString only borrow one. A key that failed to
 * open is null, which these two answer with nullopt or false, so WinSettingsRegistry passes its
 * key on untested.
 */
#include "platform/win/registry.h"

#include <vector>

#include "text/win/wide.h"

namespace platform::win {

RegKey& RegKey::operator=(RegKey&& other) noexcept {
  // Without this test a self-move would close the key it is meant to keep. Clearing the source
  // afterwards makes sure the handle is closed once.
  if (this != &other) {
    Reset();
    key_ = other.key_;
    other.key_ = nullptr;
  }
  return *this;
}

void RegKey::Reset() {
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
}

RegKey RegKey::Create(HKEY parent, const wchar_t* subKey) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(parent, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return RegKey();
  return RegKey(key);
}

RegKey RegKey::Open(HKEY parent, const wchar_t* subKey, REGSAM access) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, subKey, 0, access, &key) != ERROR_SUCCESS) return RegKey();
  return RegKey(key);
}

std::optional<std::wstring> ReadRegString(HKEY key, const wchar_t* name) {
  if (!key) return std::nullopt;
  DWORD type = 0;
  DWORD size = 0;
  // With no buffer given, this call only fetches the type and the size in bytes.
  LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  // The value may grow between the two calls; ask again until it fits.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    // The extra character covers an odd byte count and an empty value: 7 bytes give 3 + 1
    // characters, room for 8 bytes.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    status = RegQueryValueExW(key, name, nullptr, &type,
                              reinterpret_cast<BYTE*>(buffer.data()), &bytes);
    if (status == ERROR_SUCCESS) {
      // The type is tested again because the value may have been replaced since the size was
      // asked.
      if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
      std::wstring value(buffer.data(), bytes / sizeof(wchar_t));
      // Stored strings usually carry their terminator, sometimes not.
      while (!value.empty() && value.back() == L'\0') value.pop_back();
      return value;
    }
    // After ERROR_MORE_DATA `bytes` holds the size now needed, which the next attempt allocates.
    size = bytes;
  }
  return std::nullopt;
}

bool WriteRegString(HKEY key, const wchar_t* name, const std::wstring& value) {
  if (!key) return false;
  // The size is in bytes and includes the terminator: "abc" takes (3 + 1) * 2 = 8.
  const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        bytes) == ERROR_SUCCESS;
}

const wchar_t kSettingsKeyPath[] = L"Software\\VELNOR\\Stashling\\Settings";

HKEY WinSettingsRegistry::Key() {
  if (!opened_) {
    // Set before the attempt, so a failed creation is not tried again: for the rest of this
    // object's life reads give nullopt and writes false.
    opened_ = true;
    RegKey parent = RegKey::Create(HKEY_CURRENT_USER, L"Software\\VELNOR\\Stashling\\");
    if (parent) key_ = RegKey::Create(parent.Get(), L"Settings");
  }
  return key_.Get();
}

std::optional<std::string> WinSettingsRegistry::ReadString(const std::string& name) {
  const std::optional<std::wstring> value = ReadRegString(Key(), Widen(name).c_str());
  if (!value) return std::nullopt;
  return Narrow(*value);
}

bool WinSettingsRegistry::WriteString(const std::string& name, const std::string& value) {
  return WriteRegString(Key(), Widen(name).c_str(), Widen(value));
}

}  // namespace platform::win
