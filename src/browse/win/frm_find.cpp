/*
 * Runs a modal search dialog built from an in-memory template. Execute passes the address of the
 * caller's search function as the creation parameter; FindProc keeps it in DWLP_USER and reaches
 * it again when Find Now is clicked. The controls are then read into a Choice, the function runs,
 * and its hit count decides whether the dialog ends or stays. Execute returns nothing, so the
 * caller learns the outcome through its own function.
 */
#include "browse/win/frm_find.h"

#include <array>
#include <utility>

#include "text/win/wide.h"
#include "ui/dialog_template.h"
#include "ui/dialogs.h"
#include "ui/window.h"

namespace browse::win {
namespace {

using Id = TfrmFind::Id;

// The radio buttons of "Search : " in their order, with the field each one searches.
constexpr std::array<std::pair<int, SearchField>, 5> kFields{{
    {Id::rbText, SearchField::Text},
    {Id::rbName, SearchField::Name},
    {Id::rbWindow, SearchField::Window},
    {Id::rbURL, SearchField::Url},
    {Id::rbComments, SearchField::Comments},
}};

// Borrows the caller's function by pointer instead of copying it. That holds because
// DialogBoxIndirectParamW returns only once the dialog is gone.
struct FindState {
  const std::function<std::size_t(const TfrmFind::Choice&)>* findNow;
};

ui::DialogTemplate Template() {
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  const DWORD radio = BS_AUTORADIOBUTTON;
  // WS_GROUP marks where a set of automatic radio buttons begins, and the next control with
  // WS_GROUP ends it. Without these marks a click on a category would clear the chosen field.
  const DWORD firstRadio = radio | WS_GROUP | WS_TABSTOP;
  ui::DialogTemplate t(style, 246, 112, L"Find", 8, L"MS Shell Dlg");
  t.AddItem(ui::kButtonClass, BS_GROUPBOX, 7, 4, 232, 30, Id::grpFind, L"Search For : ");
  t.AddItem(ui::kEditClass, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 14, 15, 218, 13, Id::txtFind,
            L"");
  // Five choices in three columns, filled column by column.
  t.AddItem(ui::kButtonClass, BS_GROUPBOX | WS_GROUP, 7, 38, 150, 46, Id::rgSrch, L"Search : ");
  t.AddItem(ui::kButtonClass, firstRadio, 14, 51, 44, 10, Id::rbText, L"Text ");
  t.AddItem(ui::kButtonClass, radio, 14, 67, 44, 10, Id::rbName, L"Name ");
  t.AddItem(ui::kButtonClass, radio, 61, 51, 44, 10, Id::rbWindow, L"Window");
  t.AddItem(ui::kButtonClass, radio, 61, 67, 44, 10, Id::rbURL, L"URL     ");
  t.AddItem(ui::kButtonClass, radio, 108, 51, 46, 10, Id::rbComments, L"Comments");
  t.AddItem(ui::kButtonClass, BS_GROUPBOX | WS_GROUP, 161, 38, 78, 46, Id::rgCat, L"Categories : ");
  t.AddItem(ui::kButtonClass, firstRadio, 167, 51, 70, 10, Id::rbCurrentCategory,
            L"Current Category");
  t.AddItem(ui::kButtonClass, radio, 167, 67, 70, 10, Id::rbAllCategories, L"All Categories");
  t.AddItem(ui::kButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 135, 91, 50, 14, IDOK,
            L"Find Now");
  t.AddItem(ui::kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, 189, 91, 50, 14, IDCANCEL, L"Cancel");
  return t;
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

TfrmFind::Choice ChoiceOf(HWND dialog) {
  TfrmFind::Choice choice;
  choice.text = ui::WindowText(GetDlgItem(dialog, Id::txtFind));
  // With no field button checked, the Choice keeps its default, SearchField::Text.
  for (const auto& [id, field] : kFields)
    if (Checked(dialog, id)) choice.field = field;
  choice.allCategories = Checked(dialog, Id::rbAllCategories);
  return choice;
}

void FormShow(HWND dialog) {
  // CheckRadioButton clears the whole id range before it checks one, so the radio ids of a group
  // must stay consecutive in TfrmFind::Id.
  CheckRadioButton(dialog, Id::rbText, Id::rbComments, Id::rbText);
  CheckRadioButton(dialog, Id::rbCurrentCategory, Id::rbAllCategories, Id::rbCurrentCategory);
  RECT owner{};
  // An owner whose corner is at 200,100 puts the dialog at 215,190.
  if (HWND ownerWindow = GetWindow(dialog, GW_OWNER); ownerWindow && GetWindowRect(ownerWindow, &owner))
    SetWindowPos(dialog, nullptr, owner.left + 15, owner.top + 90, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  else
    ui::PlaceOver(dialog, nullptr);
  SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, Id::txtFind)),
               TRUE);
}

void btnFindClick(HWND dialog, const FindState& state) {
  const std::size_t hits = (*state.findNow)(ChoiceOf(dialog));
  if (hits > 0) {
    EndDialog(dialog, IDOK);
    return;
  }
  ui::ShowMessage(dialog, "No details match your criteria.", "Find", MB_OK | MB_ICONINFORMATION);
}

INT_PTR CALLBACK FindProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  try {
    switch (msg) {
      case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        FormShow(dialog);
        return FALSE;  // the focus is set
      case WM_COMMAND: {
        const auto* state = reinterpret_cast<FindState*>(GetWindowLongPtrW(dialog, DWLP_USER));
        // Enter arrives here as well, since the dialog manager turns it into a click of the
        // default button, IDOK.
        if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED && state) {
          btnFindClick(dialog, *state);
          return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        }
        return FALSE;
      }
      default:
        return FALSE;
    }
  } catch (...) {
    ui::HandleCurrentException(dialog);
  }
  // An exception must not cross the Windows callback, so it is reported above and the message ends
  // here. WM_INITDIALOG still gets FALSE, which leaves the focus where it is.
  return msg == WM_INITDIALOG ? FALSE : TRUE;
}

}  // namespace

void TfrmFind::Execute(HWND owner, const std::function<std::size_t(const Choice&)>& findNow) {
  FindState state{&findNow};
  // The temporary template lives until the end of this full expression, so Get() stays valid while
  // the dialog is created and run.
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), Template().Get(), owner, &FindProc,
                          reinterpret_cast<LPARAM>(&state));
}

}  // namespace browse::win
