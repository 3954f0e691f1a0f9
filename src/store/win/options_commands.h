// The Options commands (ids 1800-1899): the dialog opened from the main menu
// and from the tray menu, and what its OK writes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "store/database.h"
#include "store/settings.h"

namespace ui { class CommandTable; }

namespace store::win {

enum OptionsCommand : int {
  cmdOptions = 1800,
  cmdTrayOptions,
};

// What the Options dialog needs of the main window.
class OptionsHost {
 public:
  virtual ~OptionsHost() = default;
  virtual HWND MainWindow() const = 0;
  virtual std::int64_t DefaultCategoryId() const = 0;
  virtual std::int64_t TrashId() const = 0;
  virtual const std::string& DataFolder() const = 0;
  virtual bool BrowserAvailable() const = 0;
  // Its key combination must reach the dialog's hotkey field while it is open.
  virtual void ReleasePastePickerHotKey() = 0;
  // The clip store moves to this folder (the user confirmed another one).
  virtual void MoveDataFolder(const std::string& folder) = 0;
  // Reads the settings again and applies them (LoadSettings).
  virtual void ReloadSettings() = 0;
  // After the reload: false when the PastePicker hotkey is on but its key
  // combination could not be registered.
  virtual bool PastePickerHotKeyRegistered() const = 0;
  // The spell checker's own options dialog, over the Options dialog; none
  // (the button stays disabled) where there is no spell checker.
  virtual std::function<void(HWND owner)> SpellOptions() { return nullptr; }
};

// Told when the PastePicker key combination confirmed in Options is taken.
std::string PastePickerTakenMessage(const std::string& shortcutText);

class OptionsCommands {
 public:
  OptionsCommands(OptionsHost& host, ui::CommandTable& commands, Database& db,
                  const Settings& settings);

  // Main menu "&Options ...": the dialog; then the purge options written
  // back (as they were on Cancel), the settings reloaded.
  void Options2Click();
  // Tray menu "Options ...": the same, unless the dialog is open already.
  void Options1Click();
  bool DialogOpen() const { return open_; }

 private:
  OptionsHost& host_;
  Database& db_;
  const Settings& settings_;
  bool open_ = false;
};

}  // namespace store::win
