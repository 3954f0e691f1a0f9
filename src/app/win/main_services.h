// What the main window offers the command classes of each part of the
// program: the store, the settings, the status bar and the command states.
#pragma once

#include <windows.h>

#include <string>

#include "store/database.h"
#include "store/settings.h"

namespace app {

class MainServices {
 public:
  virtual ~MainServices() = default;
  virtual HWND MainWindow() const = 0;
  virtual store::Database& Store() = 0;
  virtual const store::Settings& Settings() const = 0;
  virtual const std::string& DataFolder() const = 0;
  // The hidden rich-text control that carries clip content.
  virtual HWND EditCache() const = 0;
  virtual void SetStatusText(int panel, const std::string& text) = 0;
  virtual std::string StatusText(int panel) const = 0;
  // A command's menu items (main and pop-up menus) and toolbar button.
  virtual void EnableCommand(int id, bool enabled) = 0;
  virtual void CheckCommand(int id, bool checked) = 0;
  virtual bool CommandChecked(int id) const = 0;
  // Whether this build carries the command out at all; the others stay disabled.
  virtual bool CommandAvailable(int id) const = 0;
  // Runs a command as its menu item would.
  virtual void RunCommand(int id) = 0;
  // Freezes painting of the whole window while a pane is refilled.
  virtual void FreezePainting(bool frozen) = 0;
};

// Shows the hourglass while it lives.
class WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

}  // namespace app
