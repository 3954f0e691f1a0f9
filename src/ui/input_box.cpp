/*
 * Asks for one line of text, first through the dialog responder and then, when none replies, in a
 * modal dialog built in memory. Both routes pass the text through Refusal and ask again after a
 * refusal, starting from the refused text. InputBox and InputProc share an InputState on
 * InputBox's stack: the procedure reads the starting text and the check from it and writes the
 * accepted text back before it closes the dialog.
 */
#include "ui/input_box.h"

#include "text/win/wide.h"
#include "ui/dialog_template.h"
#include "ui/dialogs.h"
#include "ui/window.h"

namespace ui {
namespace {

struct InputState {
  std::string text;  // the starting text, then the text on OK
  const InputCheck* check;
};

// An empty check accepts everything; calling an empty std::function would throw.
std::string Refusal(const InputCheck& check, const std::string& text) {
  return check ? check(text) : std::string();
}

void CenterOver(HWND dialog, HWND owner) {
  RECT outer{}, self{};
  if (!owner || !GetWindowRect(owner, &outer) || !GetWindowRect(dialog, &self)) return;
  const int width = self.right - self.left, height = self.bottom - self.top;
  // An owner from 100 to 900 and a dialog 300 wide give x = 100 + (800 - 300) / 2 = 350.
  const int x = outer.left + ((outer.right - outer.left) - width) / 2;
  const int y = outer.top + ((outer.bottom - outer.top) - height) / 2;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK InputProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // No exception may pass through the system code that calls this procedure, and the check or a
  // conversion can throw.
  try {
    switch (msg) {
      case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        HWND edit = GetDlgItem(dialog, kInputEditId);
        SetWindowTextW(edit, Widen(reinterpret_cast<InputState*>(lParam)->text).c_str());
        SendMessageW(edit, EM_SETSEL, 0, -1);
        CenterOver(dialog, GetWindow(dialog, GW_OWNER));
        SetFocus(edit);
        return FALSE;  // the focus is set
      }
      case WM_COMMAND: {
        auto* state = reinterpret_cast<InputState*>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (LOWORD(wParam) == IDOK && state) {
          HWND edit = GetDlgItem(dialog, kInputEditId);
          const std::string text = WindowText(edit);
          const std::string refusal = Refusal(*state->check, text);
          if (!refusal.empty()) {
            ShowError(dialog, refusal);
            // WM_NEXTDLGCTL moves the focus and keeps the default button right, which a bare
            // SetFocus would not.
            SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
            return TRUE;
          }
          state->text = text;
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        // Esc and the close box arrive here as IDCANCEL too.
        if (LOWORD(wParam) == IDCANCEL) {
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        }
        return FALSE;
      }
    }
  } catch (...) {
    HandleCurrentException(dialog);
  }
  return FALSE;
}

}  // namespace

std::optional<std::string> InputBox(HWND owner, const std::string& caption,
                                    const std::string& prompt, const std::string& text,
                                    const InputCheck& check) {
  std::string start = text;
  std::string answer;
  DialogRequest request;
  request.kind = "input";
  request.caption = caption;
  request.text = prompt;
  request.answer = &answer;
  for (;;) {
    // request.answer points here, so a text left from the last round must go before the next one
    // asks.
    answer.clear();
    request.input = start;
    const std::optional<int> reply = AskResponder(request);
    if (!reply) break;  // the real dialog, starting from the last text
    if (*reply != IDOK) return std::nullopt;
    const std::string refusal = Refusal(check, answer);
    if (refusal.empty()) return answer;
    ShowError(owner, refusal);
    start = answer;
  }

  const std::wstring title = Widen(caption), label = Widen(prompt);
  // CenterOver does nothing without an owner, so DS_CENTER places the dialog then.
  DialogTemplate form(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT |
                          (owner ? 0 : DS_CENTER),
                      220, 62, title.c_str(), 8, L"MS Shell Dlg");
  form.AddItem(kStaticClass, SS_LEFT, 7, 7, 206, 8, kInputLabelId, label.c_str());
  form.AddItem(kEditClass, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 19, 206, 13,
               kInputEditId, L"");
  form.AddItem(kButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, 109, 41, 50, 14, IDOK, L"OK");
  form.AddItem(kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, 163, 41, 50, 14, IDCANCEL, L"Cancel");
  InputState state{start, &check};
  const INT_PTR pressed = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), form.Get(), owner,
                                                  &InputProc, reinterpret_cast<LPARAM>(&state));
  // A dialog that could not be created returns 0 or -1 and so counts as cancelled.
  return pressed == IDOK ? std::optional<std::string>(state.text) : std::nullopt;
}

}  // namespace ui
