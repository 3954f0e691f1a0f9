// The main window's own commands (ids 1000-1099).
#pragma once

namespace app {

enum AppCommand : int {
  cmdNew = 1000,
  cmdHide,
  cmdExit,
  cmdBackupDatabase,
  cmdTrayShow,
  cmdTrayExit,
  // The Help menu (help_commands.h).
  cmdContents,
  cmdAbout,
};

}  // namespace app
