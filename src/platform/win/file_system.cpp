#include "platform/win/file_system.h"

#include <windows.h>

#include <algorithm>

#include "text/win/wide.h"
#include "ui/window.h"

namespace platform::win {
namespace {

DWORD Attributes(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()); }

// Null when the file does not open.
ui::UniqueKernelHandle OpenFile(const std::string& path, DWORD access, DWORD creation) {
  // Others may read the file while it is open here; the call fails if someone already has it open
  // for writing.
  HANDLE file = CreateFileW(Widen(path).c_str(), access, FILE_SHARE_READ, nullptr, creation,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW signals failure with INVALID_HANDLE_VALUE, not null; the mapping lets callers test
  // `!file`.
  return ui::UniqueKernelHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

}  // namespace

bool WinFileSystem::FileExists(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WinFileSystem::DirectoryExists(const std::string& path) {
  const DWORD attributes = Attributes(path);
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // as a directory.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WinFileSystem::CreateFolder(const std::string& path) {
  // Makes the last folder of the path only; false also when it already exists.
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

std::optional<std::string> WinFileSystem::ReadFile(const std::string& path) {
  ui::UniqueKernelHandle file = OpenFile(path, GENERIC_READ, OPEN_EXISTING);
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  // The end of the file is a successful read of 0 bytes, so an empty file gives an empty string,
  // not nullopt. A failure midway discards what was read.
  do {
    if (!::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) return std::nullopt;
    bytes.append(buffer, got);
  } while (got > 0);
  return bytes;
}

bool WinFileSystem::WriteFile(const std::string& path, std::string_view bytes) {
  // The old file keeps its content until the final move; a leftover side file is overwritten.
  const std::string fresh = path + ".new";
  {
    ui::UniqueKernelHandle file = OpenFile(fresh, GENERIC_WRITE, CREATE_ALWAYS);
    if (!file) return false;
    while (!bytes.empty()) {
      // The cap keeps the size within a DWORD: 2.5 MiB goes out as 1, 1 and 0.5 MiB.
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
      DWORD written = 0;
      // A write of 0 bytes counts as failure, or the loop would never end.
      if (!::WriteFile(file.Get(), bytes.data(), chunk, &written, nullptr) || written == 0) {
        file.Reset();  // closed, so that it can be deleted
        DeleteFileW(Widen(fresh).c_str());
        return false;
      }
      bytes.remove_prefix(written);
    }
    // Flushed before the move. The handle must be closed by then too, as it does not share delete
    // access; the inner block ends here for that.
    FlushFileBuffers(file.Get());
  }
  if (MoveFileExW(Widen(fresh).c_str(), Widen(path).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  DeleteFileW(Widen(fresh).c_str());
  return false;
}

bool WinFileSystem::AppendFile(const std::string& path, std::string_view bytes) {
  ui::UniqueKernelHandle file = OpenFile(path, FILE_APPEND_DATA, OPEN_ALWAYS);
  if (!file) return false;
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    DWORD written = 0;
    if (!::WriteFile(file.Get(), bytes.data(), chunk, &written, nullptr) || written == 0)
      return false;
    bytes.remove_prefix(written);
  }
  // On the disk before the caller goes on: a crash a moment later keeps it.
  return FlushFileBuffers(file.Get()) != FALSE;
}

std::vector<std::string> WinFileSystem::FolderNames(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(Widen(path + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
      names.push_back(Narrow(name));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

}  // namespace platform::win
