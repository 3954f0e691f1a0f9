// A modal dialog from a template, its messages sent to the object (kept
// for it in DWLP_USER). Every handler runs under the general error handler.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "text/win/wide.h"
#include "ui/dialog_template.h"
#include "ui/window.h"

namespace ui {

class ModalDialog {
 public:
  virtual ~ModalDialog() = default;

 protected:
  INT_PTR Run(HWND owner, const DialogTemplate& form) {
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), form.Get(), owner, &Proc,
                                   reinterpret_cast<LPARAM>(this));
  }
  // True when the message was handled.
  virtual bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;

  HWND Item(int id) const { return GetDlgItem(dialog_, id); }
  bool Checked(int id) const { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }
  void Check(int id, bool on) { CheckDlgButton(dialog_, id, on ? BST_CHECKED : BST_UNCHECKED); }
  void Show(int id, bool on) { ShowWindow(Item(id), on ? SW_SHOW : SW_HIDE); }
  void Enable(int id, bool on) { EnableWindow(Item(id), on); }
  std::string Text(int id) const { return WindowText(Item(id)); }
  void SetText(int id, const std::string& text) { SetWindowTextW(Item(id), Widen(text).c_str()); }
  void Focus(HWND control) {
    SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
  }
  // A tooltip for the control; the tooltip window dies with the dialog,
  // which owns it.
  void AddHint(int id, const wchar_t* hint) {
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;  // understood by every comctl32 version
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog_;
    tool.uId = reinterpret_cast<UINT_PTR>(Item(id));
    tool.lpszText = const_cast<wchar_t*>(hint);
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  // A child of a class the template cannot name, at a place in dialog units,
  // in the dialog's font, after `previous` in the tab order.
  HWND AddChild(const wchar_t* className, DWORD style, DWORD exStyle, RECT units, int id,
                int previous) {
    HWND child =
        CreateChild(className, L"", WS_VISIBLE | WS_TABSTOP | style, exStyle, dialog_, id);
    Place(child, units, previous);
    return child;
  }
  void Place(HWND child, RECT units, int previous) {
    MapDialogRect(dialog_, &units);
    SetWindowPos(child, Item(previous), units.left, units.top, units.right - units.left,
                 units.bottom - units.top, SWP_NOACTIVATE);
    SendMessageW(child, WM_SETFONT, SendMessageW(dialog_, WM_GETFONT, 0, 0), FALSE);
  }

  HWND dialog_ = nullptr;

 private:
  static INT_PTR CALLBACK Proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      reinterpret_cast<ModalDialog*>(lParam)->dialog_ = dialog;
    }
    auto* self = reinterpret_cast<ModalDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!self) return FALSE;
    try {
      const bool handled = self->OnMessage(msg, wParam, lParam);
      // WM_INITDIALOG: FALSE, the handler has set the focus.
      return msg == WM_INITDIALOG ? FALSE : handled;
    } catch (...) {
      HandleCurrentException(dialog);
      return msg == WM_INITDIALOG ? FALSE : TRUE;
    }
  }
};

}  // namespace ui
