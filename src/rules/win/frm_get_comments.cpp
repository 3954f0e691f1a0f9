/*
 * Asks for a clip's comments and returns them as lines, or nothing when the question is dismissed.
 * Execute first offers the question to a responder and opens the modal dialog only when none
 * replies. The dialog procedure writes into a string owned by Execute, and both ways pass the text
 * through the same line ending step.
 */
#include "rules/win/frm_get_comments.h"

#include "paste/win/window_focus.h"
#include "text/win/wide.h"
#include "ui/dialog_template.h"
#include "ui/dialogs.h"
#include "ui/window.h"

namespace rules::win {
namespace {

// The memo's text as its lines, each ended by CR LF.
std::string MemoLines(std::string text) {
  // "a" becomes "a" plus CR LF, text already ending so is unchanged, and empty text stays empty.
  // The size test must come first: for one character, size() - 2 would wrap round and compare
  // would throw.
  if (!text.empty() && (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0))
    text += "\r\n";
  return text;
}

INT_PTR CALLBACK CommentsProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  try {
    switch (msg) {
      case WM_INITDIALOG: {
        // The address of Execute's string, valid for as long as the modal call runs.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        // The copy was made in another program: the question must be seen.
        SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        POINT caret{};
        paste::win::MakeWindowActive(dialog, caret);
        HWND memo = GetDlgItem(dialog, TfrmGetComments::kMemoId);
        SetWindowTextW(memo, L"");
        SetFocus(memo);
        return FALSE;  // the focus is set
      }
      case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
          auto* notes = reinterpret_cast<std::string*>(GetWindowLongPtrW(dialog, DWLP_USER));
          *notes = MemoLines(ui::WindowText(GetDlgItem(dialog, TfrmGetComments::kMemoId)));
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        }
        return FALSE;
    }
  } catch (...) {
    ui::HandleCurrentException(dialog);
  }
  return FALSE;
}

}  // namespace

std::optional<std::string> TfrmGetComments::Execute(HWND owner) {
  std::string answer;
  ui::DialogRequest request;
  request.kind = "comments";
  request.caption = "Stashling Comments";
  request.answer = &answer;
  if (const std::optional<int> reply = ui::AskResponder(request)) {
    if (*reply != IDOK) return std::nullopt;
    return MemoLines(answer);
  }

  // No Cancel button: only OK keeps comments; the close box and Escape end
  // the question without them.
  ui::DialogTemplate form(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT |
                              DS_CENTER,
                          240, 118, L"Stashling Comments", 8, L"MS Shell Dlg");
  form.AddItem(ui::kStaticClass, SS_LEFT, 7, 7, 226, 8, kLabelId,
               L"This clip matches a rule with an action to prompt for comments");
  // ES_WANTRETURN makes Enter start a new line in the memo instead of pressing the default OK
  // button.
  form.AddItem(ui::kEditClass,
               WS_BORDER | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
               7, 19, 226, 72, kMemoId, L"");
  form.AddItem(ui::kButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, 183, 97, 50, 14, IDOK, L"OK");
  std::string notes;
  const INT_PTR pressed = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), form.Get(), owner,
                                                  &CommentsProc, reinterpret_cast<LPARAM>(&notes));
  // Also covers a dialog that could not be created, as the call then returns a value other than
  // IDOK.
  if (pressed != IDOK) return std::nullopt;
  return notes;
}

}  // namespace rules::win
