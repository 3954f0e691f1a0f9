#include "categories/win/frm_cat_props.h"

#include "categories/purge.h"
#include "store/options.h"
#include "text/win/wide.h"
#include "ui/dialog_template.h"
#include "ui/dialogs.h"
#include "ui/window.h"

namespace categories::win {
namespace {

using Id = TfrmCatProps::Id;

class CatPropsForm {
 public:
  explicit CatPropsForm(const std::string& purgeOpts) : opts_(purgeOpts) {}

  std::optional<std::string> Run(HWND owner) {
    owner_ = owner;
    // Any result but IDOK gives nullopt, Cancel and a dialog that could not be created included.
    if (DialogBoxIndirectParamW(GetModuleHandleW(nullptr), Template().Get(), owner, &Proc,
                                reinterpret_cast<LPARAM>(this)) != IDOK) {
      return std::nullopt;
    }
    return result_;
  }

 private:
  static ui::DialogTemplate Template() {
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    const DWORD check = WS_TABSTOP | BS_AUTOCHECKBOX;
    // Typed characters other than digits are dropped; control keys pass.
    const DWORD number = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER;
    ui::DialogTemplate t(style, 196, 104, L"Category Properties", 8, L"MS Shell Dlg");
    t.AddItem(ui::kButtonClass, BS_GROUPBOX, 6, 4, 184, 74, Id::grpPurge, L"Purge Rules : ");
    t.AddItem(ui::kButtonClass, check, 14, 18, 120, 10, Id::chkNever, L"Never purge.");
    t.AddItem(ui::kButtonClass, check, 14, 38, 92, 10, Id::chkDays, L"Delete items older than");
    t.AddItem(ui::kEditClass, number, 108, 37, 36, 12, Id::txtDays, L"");
    t.AddItem(ui::kStaticClass, SS_LEFT, 148, 39, 36, 8, Id::lblDays, L"days.");
    t.AddItem(ui::kButtonClass, check, 14, 58, 92, 10, Id::chkLatest, L"Keep the latest ");
    t.AddItem(ui::kEditClass, number, 108, 57, 36, 12, Id::txtLatest, L"");
    t.AddItem(ui::kStaticClass, SS_LEFT, 148, 59, 36, 8, Id::lblLatest, L"clips.");
    t.AddItem(ui::kButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, 84, 84, 50, 14, IDOK, L"OK");
    t.AddItem(ui::kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, 140, 84, 50, 14, IDCANCEL, L"Cancel");
    return t;
  }

  static INT_PTR CALLBACK Proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      reinterpret_cast<CatPropsForm*>(lParam)->dialog_ = dialog;
    }
    auto* self = reinterpret_cast<CatPropsForm*>(GetWindowLongPtrW(dialog, DWLP_USER));
    // Messages sent before WM_INITDIALOG find no pointer stored yet and get the default handling.
    if (!self) return FALSE;
    // Exceptions are reported here because they must not travel through the system's dialog code.
    try {
      if (msg == WM_INITDIALOG) {
        self->FormShow();
        return TRUE;
      }
      // BN_CLICKED is zero, which is also the high word when Enter or Escape arrives as IDOK or
      // IDCANCEL. Changes in the edits carry other codes and stop here.
      if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) return self->OnClick(LOWORD(wParam));
    } catch (...) {
      ui::HandleCurrentException(dialog);
      return TRUE;
    }
    return FALSE;
  }

  void FormShow() {
    ui::PlaceOver(dialog_, owner_);
    // What the box shows is what is stored: a sixth digit is not taken.
    for (int edit : {Id::txtDays, Id::txtLatest})
      SendDlgItemMessageW(dialog_, edit, EM_LIMITTEXT, store::kPurgeNumberDigits, 0);
    const store::PurgeOption option = store::ParsePurgeOpts(opts_);
    if (option.flag == 'D' || option.flag == 'L') {
      const bool days = option.flag == 'D';
      Choose(days ? Id::chkDays : Id::chkLatest);
      SetText(days ? Id::txtDays : Id::txtLatest, std::to_string(option.days));
    } else {
      Choose(Id::chkNever);
    }
  }

  bool OnClick(int id) {
    switch (id) {
      // The boxes are BS_AUTOCHECKBOX, so the control has already flipped its state and Checked
      // reads the new one.
      case Id::chkNever:
      case Id::chkDays:
      case Id::chkLatest:
        // Unchecking a box changes nothing else.
        if (Checked(id)) Choose(id);
        return true;
      case IDOK:
        // The controls are read before EndDialog, as they are gone once Run has its result. An
        // exception here skips EndDialog and leaves the dialog open.
        result_ = PurgeOptsFromDialog(Checked(Id::chkDays), Text(Id::txtDays),
                                      Checked(Id::chkLatest), Text(Id::txtLatest));
        EndDialog(dialog_, IDOK);
        return true;
      case IDCANCEL:
        EndDialog(dialog_, IDCANCEL);
        return true;
      default:
        return false;
    }
  }

  // Checks the box and unchecks the other two; its edit opens with the
  // default number, the other edits close empty.
  void Choose(int box) {
    struct Row {
      int box;
      int edit;
      const char* initial;
    };
    const Row rows[] = {{Id::chkNever, 0, ""}, {Id::chkDays, Id::txtDays, "30"},
                        {Id::chkLatest, Id::txtLatest, "100"}};
    for (const Row& row : rows) {
      const bool chosen = row.box == box;
      // BM_SETCHECK sends no BN_CLICKED, so setting the boxes here does not lead back into
      // OnClick.
      SendDlgItemMessageW(dialog_, row.box, BM_SETCHECK, chosen ? BST_CHECKED : BST_UNCHECKED, 0);
      if (!row.edit) continue;
      EnableWindow(GetDlgItem(dialog_, row.edit), chosen);
      // Checking a box again brings back its default, even over a number typed before.
      SetText(row.edit, chosen ? row.initial : "");
    }
  }

  bool Checked(int id) const {
    return SendDlgItemMessageW(dialog_, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  std::string Text(int id) const { return ui::WindowText(GetDlgItem(dialog_, id)); }
  void SetText(int id, const std::string& text) {
    SetDlgItemTextW(dialog_, id, Widen(text).c_str());
  }

  std::string opts_;
  HWND owner_ = nullptr;
  HWND dialog_ = nullptr;
  std::string result_;
};

}  // namespace

std::optional<std::string> TfrmCatProps::Execute(HWND owner, const std::string& purgeOpts) {
  CatPropsForm form(purgeOpts);
  return form.Run(owner);
}

}  // namespace categories::win
