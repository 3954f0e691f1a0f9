// Shared helpers of the Windows tests: a temporary folder on the real file
// system and a guard that puts a registry value of the program back.
#pragma once

#include "platform/win/registry.h"

#include <memory>
#include <optional>
#include <string>

#include "text/win/wide.h"

namespace win_test {

struct FindCloser {
  void operator()(HANDLE find) const { FindClose(find); }
};
struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using FindHandle = std::unique_ptr<void, FindCloser>;
using FileHandle = std::unique_ptr<void, HandleCloser>;

inline FileHandle OpenFile(const std::string& path, DWORD access, DWORD disposition) {
  HANDLE file = CreateFileW(Widen(path).c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  return FileHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

// Deletes a folder and everything in it.
inline void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE first = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (first != INVALID_HANDLE_VALUE) {
    FindHandle find(first);
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find.get(), &found));
  }
  RemoveDirectoryW(folder.c_str());
}

// A fresh folder under the user's temporary folder, removed with everything
// in it at the end.
class TempFolder {
 public:
  TempFolder() {
    static int counter = 0;
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    std::wstring base(temp, length);
    if (!base.empty() && base.back() == L'\\') base.pop_back();
    path_ = base + L"\\stashling-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter);
    RemoveTree(path_);
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~TempFolder() { RemoveTree(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string Path() const { return Narrow(path_); }
  std::string Sub(const std::string& name) const { return Path() + "\\" + name; }

 private:
  std::wstring path_;
};

inline void WriteFileText(const std::string& path, const std::string& content) {
  FileHandle file = OpenFile(path, GENERIC_WRITE, CREATE_ALWAYS);
  if (!file) return;
  DWORD written = 0;
  WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
}

// nullopt when the file cannot be read.
inline std::optional<std::string> ReadFileText(const std::string& path) {
  FileHandle file = OpenFile(path, GENERIC_READ, OPEN_EXISTING);
  if (!file) return std::nullopt;
  std::string content;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
    content.append(buffer, got);
  return content;
}

// Keeps a value of the program's settings key as it was before the test.
class RegistryValueGuard {
 public:
  explicit RegistryValueGuard(const std::string& name) : name_(name) {
    saved_ = platform::win::WinSettingsRegistry().ReadString(name);
  }
  ~RegistryValueGuard() {
    if (saved_) {
      platform::win::WinSettingsRegistry().WriteString(name_, *saved_);
    } else {
      Delete();
    }
  }
  RegistryValueGuard(const RegistryValueGuard&) = delete;
  RegistryValueGuard& operator=(const RegistryValueGuard&) = delete;

  void Delete() const {
    platform::win::RegKey key = platform::win::RegKey::Open(HKEY_CURRENT_USER,
                                                  platform::win::kSettingsKeyPath, KEY_SET_VALUE);
    if (key) RegDeleteValueW(key.Get(), Widen(name_).c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace win_test
