#include "ui/input_box.h"

#include "text/win/wide.h"
#include "ui/dialog_template.h"
#include "ui/dialogs.h"
#include "ui/window.h"

namespace ui {
namespace {

constexpr WORD kEditId = 100;

struct InputState {
  std::string text;
};

INT_PTR CALLBACK InputProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      HWND edit = GetDlgItem(dialog, kEditId);
      SetWindowTextW(edit, Widen(reinterpret_cast<InputState*>(lParam)->text).c_str());
      SendMessageW(edit, EM_SETSEL, 0, -1);
      SetFocus(edit);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        reinterpret_cast<InputState*>(GetWindowLongPtrW(dialog, DWLP_USER))->text =
            WindowText(GetDlgItem(dialog, kEditId));
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

std::optional<std::string> InputBox(HWND owner, const std::string& caption,
                                    const std::string& prompt, const std::string& text) {
  std::string answer;
  DialogRequest request;
  request.kind = "input";
  request.caption = caption;
  request.text = prompt;
  request.input = text;
  request.answer = &answer;
  if (const std::optional<int> reply = AskResponder(request))
    return *reply == IDOK ? std::optional<std::string>(answer) : std::nullopt;

  const std::wstring title = Widen(caption), label = Widen(prompt);
  DialogTemplate form(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER,
                      220, 62, title.c_str(), 8, L"MS Shell Dlg");
  form.AddItem(kStaticClass, SS_LEFT, 7, 7, 206, 8, 101, label.c_str());
  form.AddItem(kEditClass, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 19, 206, 13, kEditId, L"");
  form.AddItem(kButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, 109, 41, 50, 14, IDOK, L"OK");
  form.AddItem(kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, 163, 41, 50, 14, IDCANCEL, L"Cancel");
  InputState state{text};
  const INT_PTR pressed = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), form.Get(), owner,
                                                  &InputProc, reinterpret_cast<LPARAM>(&state));
  return pressed == IDOK ? std::optional<std::string>(state.text) : std::nullopt;
}

}  // namespace ui
