// In-memory stand-ins for the platform: files, the settings key of the
// registry and the clock.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/settings_registry.h"

namespace platform_test {

// Files (path -> content) and folders, with the Win32 rules that matter
// here: a folder is made one level at a time, a copy needs the target
// folder, a move never replaces, only an empty folder can be removed.
// Paths compare exactly. Every call that changes something is recorded.
class FakeFileSystem : public platform::FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> folders;
  std::vector<std::string> log;  // "op path [-> path]", successful or not

  void AddFolder(const std::string& path) { folders.insert(path); }
  void AddFile(const std::string& path, const std::string& content) { files[path] = content; }

  bool FileExists(const std::string& path) override { return files.count(path) != 0; }
  bool DirectoryExists(const std::string& path) override { return folders.count(path) != 0; }

  bool CreateFolder(const std::string& path) override {
    log.push_back("mkdir " + path);
    if (folders.count(path) || files.count(path) || !folders.count(Parent(path))) return false;
    folders.insert(path);
    return true;
  }
  bool CopyOver(const std::string& from, const std::string& to) override {
    log.push_back("copy " + from + " -> " + to);
    if (!files.count(from) || !folders.count(Parent(to))) return false;
    files[to] = files[from];
    return true;
  }
  bool MoveNoReplace(const std::string& from, const std::string& to) override {
    log.push_back("move " + from + " -> " + to);
    if (!files.count(from) || files.count(to) || !folders.count(Parent(to))) return false;
    files[to] = files[from];
    files.erase(from);
    return true;
  }
  bool RemoveFile(const std::string& path) override {
    log.push_back("delete " + path);
    return files.erase(path) != 0;
  }
  bool RemoveFolder(const std::string& path) override {
    log.push_back("rmdir " + path);
    if (!folders.count(path)) return false;
    const std::string inside = path + "\\";
    for (const auto& [file, content] : files)
      if (file.compare(0, inside.size(), inside) == 0) return false;
    for (const std::string& folder : folders)
      if (folder.compare(0, inside.size(), inside) == 0) return false;
    folders.erase(path);
    return true;
  }
  std::optional<std::string> ReadFile(const std::string& path) override {
    const auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  bool WriteFile(const std::string& path, std::string_view bytes) override {
    log.push_back("write " + path);
    if (failWrites || !folders.count(Parent(path))) return false;
    files[path] = std::string(bytes);
    return true;
  }
  bool AppendFile(const std::string& path, std::string_view bytes) override {
    log.push_back("append " + path);
    if (failWrites || !folders.count(Parent(path))) return false;
    files[path] += std::string(bytes);
    return true;
  }
  std::vector<std::string> FolderNames(const std::string& path) override {
    std::vector<std::string> names;
    for (const std::string& folder : SubFolders(path)) names.push_back(folder.substr(path.size() + 1));
    return names;
  }
  bool failWrites = false;

  // The folders directly under `path`.
  std::vector<std::string> SubFolders(const std::string& path) const {
    std::vector<std::string> result;
    for (const std::string& folder : folders)
      if (Parent(folder) == path) result.push_back(folder);
    return result;
  }

  static std::string Parent(const std::string& path) {
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
  }
};

class FakeRegistry : public platform::SettingsRegistry {
 public:
  std::map<std::string, std::string> values;
  int writes = 0;
  bool failWrites = false;

  std::optional<std::string> ReadString(const std::string& name) override {
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  bool WriteString(const std::string& name, const std::string& value) override {
    ++writes;
    if (failWrites) return false;
    values[name] = value;
    return true;
  }
};

class FakeClock : public platform::Clock {
 public:
  text::DateTime now{2024, 3, 9, 8, 5, 7};
  text::DateTime Now() override { return now; }
};

}  // namespace platform_test
