// The notification-area icon. Mouse events arrive at the owner window as the
// callback message with the mouse message in lParam.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace ui {

class TrayIcon {
 public:
  TrayIcon(HWND owner, UINT callbackMessage, HICON icon, const std::string& hint);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  void Show();
  void Hide();
  bool Visible() const { return visible_; }
  // After Explorer restarts ("TaskbarCreated") the icon must be added again.
  void Restore();

 private:
  NOTIFYICONDATAW Data() const;
  HWND owner_;
  UINT callbackMessage_;
  HICON icon_;
  std::wstring hint_;
  bool visible_ = false;
};

}  // namespace ui
