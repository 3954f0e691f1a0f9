/*
 * Carries out the file, registry, clock and folder access on Win32. Paths and names are
 * std::string at the interface; Widen converts them just before a system call and Narrow converts
 * results back. Failure comes back as false, nullopt, an empty string or an empty RegKey, without
 * the system's error code. WinSettingsRegistry gets its key from Key(), which tries to open it
 * once and keeps it in a RegKey, and passes it to ReadRegString or WriteRegString, which treat a
 * null key as a failure.
 */
#include "app/win/platform.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <memory>
#include <vector>

#include "text/win/wide.h"

namespace app::win {

RegKey& RegKey::operator=(RegKey&& other) noexcept {
  // Without this test, assigning a key to itself would close the handle and lose it.
  if (this != &other) {
    Reset();
    key_ = other.key_;
    // The source gives up the handle, so that only one RegKey closes it.
    other.key_ = nullptr;
  }
  return *this;
}

void RegKey::Reset() {
  if (key_) RegCloseKey(key_);
  // Cleared so that a second Reset, or the destructor after it, does not close the handle again.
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
  // With no buffer, this call only asks for the type and the size in bytes.
  LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  // The value may grow between the two calls; ask again until it fits.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    // One character more than the reported size: 6 bytes for "ab" with its terminator give a
    // buffer of 4 characters. An empty value still gets a buffer of one.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    status = RegQueryValueExW(key, name, nullptr, &type,
                              reinterpret_cast<BYTE*>(buffer.data()), &bytes);
    if (status == ERROR_SUCCESS) {
      // Checked again because the value may have been replaced by one of another type since the
      // first query.
      if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
      std::wstring value(buffer.data(), bytes / sizeof(wchar_t));
      // Stored strings usually carry their terminator, sometimes not.
      while (!value.empty() && value.back() == L'\0') value.pop_back();
      return value;
    }
    // After ERROR_MORE_DATA this is the size now needed; any other error ends the loop at the next
    // status check.
    size = bytes;
  }
  return std::nullopt;
}

bool WriteRegString(HKEY key, const wchar_t* name, const std::wstring& value) {
  if (!key) return false;
  // The registry counts bytes and expects the terminator to be included, so "ab" is written as 6
  // bytes.
  const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        bytes) == ERROR_SUCCESS;
}

namespace {

DWORD Attributes(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()); }

}  // namespace

bool WinFileSystem::FileExists(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WinFileSystem::DirectoryExists(const std::string& path) {
  const DWORD attributes = Attributes(path);
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too, so without the first test a
  // missing path would pass for a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates only the last part of the path; the parent must exist, and a folder that is already
// there gives false.
bool WinFileSystem::CreateFolder(const std::string& path) {
  return CreateDirectoryW(Widen(path).c_str(), nullptr) != FALSE;
}

bool WinFileSystem::CopyOver(const std::string& from, const std::string& to) {
  return CopyFileW(Widen(from).c_str(), Widen(to).c_str(), FALSE /* replace */) != FALSE;
}

bool WinFileSystem::MoveNoReplace(const std::string& from, const std::string& to) {
  // No MOVEFILE_REPLACE_EXISTING: a file already at `to` makes the move fail.
  return MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_COPY_ALLOWED) != FALSE;
}

bool WinFileSystem::RemoveFile(const std::string& path) {
  return DeleteFileW(Widen(path).c_str()) != FALSE;
}

// Succeeds only for an empty folder.
bool WinFileSystem::RemoveFolder(const std::string& path) {
  return RemoveDirectoryW(Widen(path).c_str()) != FALSE;
}

const wchar_t kSettingsKeyPath[] = L"Software\\VELNOR\\Stashling\\Settings";

HKEY WinSettingsRegistry::Key() {
  if (!opened_) {
    // Set before the attempt, so a failure is remembered: later reads then give nullopt and writes
    // give false without trying again.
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

text::DateTime WinClock::Now() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return text::DateTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

// Returns an empty string when the path cannot be read or has no separator.
std::string ExeFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    // A result that was cut off fills the whole buffer, so only a smaller length proves the path
    // complete. The buffer starts at 260 characters and doubles to 520, 1040 and so on.
    if (length < buffer.size()) {
      std::wstring path(buffer.data(), length);
      const std::size_t slash = path.find_last_of(L"\\/");
      // The last separator is dropped too: "C:\Apps\a.exe" gives "C:\Apps", and "C:\a.exe" gives
      // "C:".
      return Narrow(slash == std::wstring::npos ? std::wstring() : path.substr(0, slash));
    }
    // Truncated: a long path; try a bigger buffer.
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

// Memory handed out by the shell call has to go back through CoTaskMemFree, not delete.
struct CoTaskMemDeleter {
  void operator()(wchar_t* p) const { CoTaskMemFree(p); }
};

}  // namespace

std::optional<std::string> AppDataFolder() {
  wchar_t* raw = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &raw);
  // The buffer is the caller's to free even when the call fails.
  std::unique_ptr<wchar_t, CoTaskMemDeleter> path(raw);
  if (FAILED(hr) || !path || !*path) return std::nullopt;
  std::wstring folder(path.get());
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  // A path made only of backslashes is empty by now and counts as no folder.
  if (folder.empty()) return std::nullopt;
  return Narrow(folder);
}

}  // namespace app::win
