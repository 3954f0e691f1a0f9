/*
 * Adds and removes one notification-area icon, with visible_ recording whether the shell accepted
 * it.
 */
#include "ui/tray_icon.h"

#include <shellapi.h>

#include "text/win/wide.h"

namespace ui {

TrayIcon::TrayIcon(HWND owner, UINT callbackMessage, HICON icon, const std::string& hint)
    : owner_(owner), callbackMessage_(callbackMessage), icon_(icon), hint_(Widen(hint)) {}

TrayIcon::~TrayIcon() { Hide(); }

NOTIFYICONDATAW TrayIcon::Data() const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = owner_;
  // The shell knows the icon by window and this number, so adding and deleting must use the same
  // pair.
  data.uID = 1;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = callbackMessage_;
  data.hIcon = icon_;
  lstrcpynW(data.szTip, hint_.c_str(), ARRAYSIZE(data.szTip));
  return data;
}

void TrayIcon::Show() {
  if (visible_) return;
  NOTIFYICONDATAW data = Data();
  visible_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

void TrayIcon::Hide() {
  if (!visible_) return;
  NOTIFYICONDATAW data = Data();
  Shell_NotifyIconW(NIM_DELETE, &data);
  visible_ = false;
}

void TrayIcon::Restore() {
  if (!visible_) return;
  // Show returns early while this is set, so it must be cleared first.
  visible_ = false;
  Show();
}

}  // namespace ui
