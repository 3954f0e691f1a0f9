// The start-up splash: the picture "splash40.jpg" from the program's folder
// and a progress bar that the main window's creation moves along.
#pragma once

#include <string>

#include "ui/window.h"

namespace app {

class TfrmSplash : public ui::Window {
 public:
  explicit TfrmSplash(const std::string& exeFolder);
  // Shows the window and paints it at once, before the message loop runs.
  void ShowNow();
  void SetProgress(int percent);
  bool PictureLoaded() const { return static_cast<bool>(picture_); }

 protected:
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  ui::UniqueBitmap picture_;
  HWND Image1 = nullptr;
  HWND progress = nullptr;
};

}  // namespace app
