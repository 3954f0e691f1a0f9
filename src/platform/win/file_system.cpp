#include "platform/win/file_system.h"

#include <windows.h>

#include "text/win/wide.h"

namespace platform::win {
namespace {

DWORD Attributes(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()); }

}  // namespace

bool WinFileSystem::FileExists(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WinFileSystem::DirectoryExists(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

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

bool WinFileSystem::RemoveFolder(const std::string& path) {
  return RemoveDirectoryW(Widen(path).c_str()) != FALSE;
}

}  // namespace platform::win
