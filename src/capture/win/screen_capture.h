// "Capture Screen" and "Capture Screen Area": a picture of the whole virtual
// desktop (every monitor), or of a rectangle the user drags out on a still
// image of it, put on the clipboard as a bitmap.
//
// Our windows are hidden while the picture is taken, and shown again as they
// were afterwards (a window hidden in the tray stays hidden). The waits that
// let the other windows repaint run on timers, so the message loop goes on.
// The clipboard is written with the main window as its owner, so capture
// does not store the picture as a clip.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/placement.h"
#include "ui/window.h"

namespace capture::win {

// Makes the bitmap that a picture of the screen of that size is drawn into;
// null when there is no memory for it. The capture's own (when none is
// given) matches the screen; tests pass one that fails, as a desktop too
// large for memory would.
using BitmapMaker = std::function<HBITMAP(HDC screen, int width, int height)>;

// The virtual desktop (every monitor) in screen coordinates.
platform::ScreenRect VirtualDesktop();

// A copy of the screen's pixels in the rectangle; throws std::runtime_error
// when no bitmap of that size can be had.
ui::UniqueBitmap CopyScreen(const platform::ScreenRect& rect, const BitmapMaker& make);

class AreaOverlay;

class ScreenCapture : public ui::Window {
 public:
  static constexpr UINT kDelayMs = 500;

  // `owner` is the main window: it owns the clipboard write, and the general
  // error handler reports over it.
  explicit ScreenCapture(HWND owner, BitmapMaker make = nullptr, UINT delayMs = kDelayMs);
  ~ScreenCapture() override;

  // Both start a capture and return; it ends on the message loop. A capture
  // asked for while one runs is ignored.
  void CaptureScreen1Click() { Start(false); }
  void CaptureScreenArea1Click() { Start(true); }
  bool Busy() const { return step_ != Step::Idle; }
  // The full-screen window the area is chosen on, while it shows.
  HWND AreaWindow() const;

 protected:
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  enum class Step { Idle, FirstWait, Choosing, SecondWait };

  void Start(bool area);
  void OnTimer();
  void OnAreaChosen();
  // Puts the picture on the clipboard.
  void Deliver(HBITMAP picture);
  // Back to idle: the still image freed, our windows shown again.
  void Finish();
  void HideOurWindows();
  void ShowOurWindows();

  HWND owner_;
  BitmapMaker make_;
  UINT delayMs_;
  Step step_ = Step::Idle;
  bool area_ = false;
  platform::ScreenRect desktop_;
  ui::UniqueBitmap image_;    // the whole desktop
  ui::UniqueBitmap picture_;  // the chosen area, waiting for the second delay
  std::unique_ptr<AreaOverlay> overlay_;
  std::vector<HWND> hidden_;
  HWND foreground_ = nullptr;
};

}  // namespace capture::win
