// The file system of Windows, for the data folder, the backups and the viewer.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace platform::win {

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
  std::optional<std::string> ReadFile(const std::string& path) override;
  // Writes a new file beside it and moves that over the old one.
  bool WriteFile(const std::string& path, std::string_view bytes) override;
  bool AppendFile(const std::string& path, std::string_view bytes) override;
  std::vector<std::string> FolderNames(const std::string& path) override;
};

}  // namespace platform::win
