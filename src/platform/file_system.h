// The file operations the data folder and the backups need. Paths are UTF-8
// with Windows separators.
#pragma once

#include <string>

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
};

}  // namespace platform
