#include "categories/win/frm_category_name.h"

#include <optional>
#include <vector>

#include "categories/category_store.h"
#include "categories/category_tree.h"
#include "text/win/wide.h"
#include "ui/dialog_template.h"
#include "ui/dialogs.h"
#include "ui/window.h"

namespace categories::win {

namespace {

struct DialogState {
  std::string name;    // shown at the start
  std::string result;  // the text on OK
};

void CenterOver(HWND dialog, HWND owner) {
  RECT outer{}, self{};
  if (!owner || !GetWindowRect(owner, &outer) || !GetWindowRect(dialog, &self)) return;
  const int width = self.right - self.left, height = self.bottom - self.top;
  const int x = outer.left + ((outer.right - outer.left) - width) / 2;
  const int y = outer.top + ((outer.bottom - outer.top) - height) / 2;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

std::string TfrmCategoryName::Execute(HWND owner, const std::string& name) {
  std::string start = name;
  std::string answer;
  ui::DialogRequest request;
  request.kind = "input";
  request.caption = Narrow(kCaption);
  request.text = "Category Name:";
  request.answer = &answer;
  for (;;) {
    answer.clear();
    request.input = start;
    const std::optional<int> reply = ui::AskResponder(request);
    if (!reply) break;  // the real dialog, starting from the last text
    if (*reply != IDOK) return std::string();
    if (!CategoryNameTooLong(answer)) return answer;
    ui::ShowError(owner, kNameTooLongMessage);
    start = answer;
  }

  ui::DialogTemplate form(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT |
                          (owner ? 0 : DS_CENTER),
                      186, 60, kCaption, 8, L"MS Shell Dlg");
  form.AddItem(ui::kStaticClass, SS_LEFT, 7, 7, 172, 8, kLabelId, L"Category Name:");
  form.AddItem(ui::kEditClass, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 18, 172, 13,
               kTxtCategoryNameId, L"");
  form.AddItem(ui::kButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, 75, 39, 50, 14, IDOK, L"OK");
  form.AddItem(ui::kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, 129, 39, 50, 14, IDCANCEL, L"Cancel");

  DialogState state{start, std::string()};
  const INT_PTR pressed =
      DialogBoxIndirectParamW(GetModuleHandleW(nullptr), form.Get(), owner,
                              &TfrmCategoryName::DialogProc, reinterpret_cast<LPARAM>(&state));
  return pressed == IDOK ? state.result : std::string();
}

INT_PTR CALLBACK TfrmCategoryName::DialogProc(HWND dialog, UINT msg, WPARAM wParam,
                                              LPARAM lParam) {
  try {
    switch (msg) {
      case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const auto* state = reinterpret_cast<const DialogState*>(lParam);
        HWND edit = GetDlgItem(dialog, kTxtCategoryNameId);
        SetWindowTextW(edit, Widen(state->name).c_str());
        SendMessageW(edit, EM_SETSEL, 0, -1);
        CenterOver(dialog, GetWindow(dialog, GW_OWNER));
        SetFocus(edit);
        return FALSE;  // the focus is set
      }
      case WM_COMMAND: {
        auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (LOWORD(wParam) == IDOK && state) {
          HWND edit = GetDlgItem(dialog, kTxtCategoryNameId);
          const std::string text = ui::WindowText(edit);
          if (CategoryNameTooLong(text)) {
            ui::ShowError(dialog, kNameTooLongMessage);
            SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
            return TRUE;
          }
          state->result = text;
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        }
        return FALSE;
      }
    }
  } catch (...) {
    ui::HandleCurrentException(dialog);
  }
  return FALSE;
}

}  // namespace categories::win
