// The file operations the data folder, the backups and the waiting clips
// need. Paths are UTF-8 with Windows separators.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool DirectoryExists(const std::string& path) = 0;
  // One level; the parent exists. False when it could not be made.
  virtual bool CreateFolder(const std::string& path) = 0;
  // Replaces a file already at `to`.
  virtual bool CopyOver(const std::string& from, const std::string& to) = 0;
  // Never replaces: fails when `to` exists.
  virtual bool MoveNoReplace(const std::string& from, const std::string& to) = 0;
  virtual bool RemoveFile(const std::string& path) = 0;
  // Only an empty folder.
  virtual bool RemoveFolder(const std::string& path) = 0;
  // The whole file; nullopt when there is none or it cannot be read.
  virtual std::optional<std::string> ReadFile(const std::string& path) = 0;
  // Replaces the file with the bytes, all or nothing: a half-written file
  // never takes the place of the old one.
  virtual bool WriteFile(const std::string& path, std::string_view bytes) = 0;
  // Adds the bytes at the end of the file (made when missing) and flushes
  // them to the disk before it returns. False when not all were written.
  virtual bool AppendFile(const std::string& path, std::string_view bytes) = 0;
  // The names of the folders directly in `path`, in no order.
  virtual std::vector<std::string> FolderNames(const std::string& path) = 0;
};

}  // namespace platform
