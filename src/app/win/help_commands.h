// The Help menu: "&Contents" opens the help document beside the program in
// the user's browser, "&About Stashling" shows the About box (the version,
// the build, the clipboard notifications since start and the licence
// notices of what ships with the program).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace ui { class CommandTable; }

namespace app {

// The files beside the program.
inline constexpr char kHelpFile[] = "stashling.html";
inline constexpr char kNoticesFile[] = "notices.txt";

class HelpCommands {
 public:
  HelpCommands(HWND owner, ui::CommandTable& commands, std::string exeFolder,
               std::function<int()> notificationCount);

  // True while the About box is on screen (it is modal).
  bool AboutOpen() const { return aboutOpen_; }

  void ShowContents();
  void ShowAbout();

 private:
  HWND owner_;
  std::string exeFolder_;
  std::function<int()> notificationCount_;
  bool aboutOpen_ = false;
};

}  // namespace app
