// Clipboard-change notifications for one window: a clipboard format listener
// where the system has one, otherwise a place in the clipboard-viewer chain.
#pragma once

#include <windows.h>

#include <functional>

namespace capture::win {

class ClipboardWatcher {
 public:
  // Starts watching. With preferChain the viewer chain is used even where a
  // listener could be registered (the Windows tests cover both modes).
  explicit ClipboardWatcher(HWND window, bool preferChain = false);
  ~ClipboardWatcher();
  ClipboardWatcher(const ClipboardWatcher&) = delete;
  ClipboardWatcher& operator=(const ClipboardWatcher&) = delete;

  bool UseFormatListener() const { return useFormatListener_; }
  HWND NextClipboardViewer() const { return next_; }

  // Runs onNotification for a clipboard change and keeps the chain intact.
  // Returns true when the message was one of the watcher's; the window's
  // normal processing still runs afterwards either way.
  bool ClipboardHook(UINT msg, WPARAM wParam, LPARAM lParam,
                     const std::function<void()>& onNotification);

  // Chain mode: hands the current notification to the next viewer, once.
  // Called as soon as the clipboard has been read, and again (doing
  // nothing then) when the notification has been handled.
  void PassOn();

  // Leaves the chain and joins it again (chain mode only).
  void Reconnect();
  // Leaves the chain; the listener ends with the window.
  void Stop();

 private:
  HWND window_;
  bool useFormatListener_ = false;
  bool inChain_ = false;
  bool reconnecting_ = false;
  HWND next_ = nullptr;
  bool passedOn_ = true;
  WPARAM pendingWParam_ = 0;
  LPARAM pendingLParam_ = 0;
};

}  // namespace capture::win
