#include "browse/win/frm_spell_options.h"

#include "text/win/wide.h"
#include "ui/dialog_template.h"
#include "ui/dialogs.h"
#include "ui/modal_dialog.h"
#include "ui/window.h"

namespace browse::win {
namespace {

using Id = SpellOptionsIds;

class SpellOptionsForm : public ui::ModalDialog {
 public:
  SpellOptionsForm(const std::string& dictionary, const text::WordList& words)
      : dictionary_(dictionary), words_(words) {}

  std::optional<text::WordList> Run(HWND owner) {
    owner_ = owner;
    if (ModalDialog::Run(owner, Template()) != IDOK) return std::nullopt;
    return words_;
  }

 private:
  static ui::DialogTemplate Template() {
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    ui::DialogTemplate t(style, 220, 170, kSpellOptionsCaption, 8, L"MS Shell Dlg");
    t.AddItem(ui::kStaticClass, SS_LEFT | SS_NOPREFIX, 7, 7, 206, 8, Id::lblDictionary, L"");
    t.AddItem(ui::kStaticClass, SS_LEFT, 7, 22, 206, 8, static_cast<WORD>(-1),
              L"&Words added to the dictionary:");
    t.AddItem(ui::kListBoxClass,
              WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT |
                  LBS_EXTENDEDSEL,
              7, 32, 150, 110, Id::lstWords, L"");
    t.AddItem(ui::kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, 163, 32, 50, 14, Id::btnRemove,
              L"&Remove");
    t.AddItem(ui::kButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, 107, 149, 50, 14, IDOK, L"OK");
    t.AddItem(ui::kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, 163, 149, 50, 14, IDCANCEL,
              L"Cancel");
    return t;
  }

  bool OnMessage(UINT msg, WPARAM wParam, LPARAM) override {
    if (msg == WM_INITDIALOG) {
      FormShow();
      // The focus where the dialog manager would put it: the first stop.
      Focus(Item(Id::lstWords));
      return true;
    }
    if (msg == WM_COMMAND) return OnCommand(LOWORD(wParam), HIWORD(wParam));
    return false;
  }

  void FormShow() {
    ui::PlaceOver(dialog_, owner_);
    SetDlgItemTextW(dialog_, Id::lblDictionary, Widen("Dictionary: " + dictionary_).c_str());
    for (const std::string& word : words_.Words())
      SendDlgItemMessageW(dialog_, Id::lstWords, LB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(Widen(word).c_str()));
    UpdateRemove();
  }

  bool OnCommand(int id, int code) {
    switch (id) {
      case Id::lstWords:
        if (code == LBN_SELCHANGE) UpdateRemove();
        return true;
      case Id::btnRemove:
        RemoveSelected();
        return true;
      case IDOK:
      case IDCANCEL:
        EndDialog(dialog_, id);
        return true;
      default:
        return false;
    }
  }

  void RemoveSelected() {
    HWND list = GetDlgItem(dialog_, Id::lstWords);
    // From the end, so the indexes before stay where they are.
    for (int i = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)) - 1; i >= 0; --i) {
      if (SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0) continue;
      std::wstring word(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)), L'\0');
      SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(word.data()));
      words_.Remove(Narrow(word));
      SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
    }
    UpdateRemove();
  }

  void UpdateRemove() {
    const bool any = SendDlgItemMessageW(dialog_, Id::lstWords, LB_GETSELCOUNT, 0, 0) > 0;
    EnableWindow(GetDlgItem(dialog_, Id::btnRemove), any);
  }

  std::string dictionary_;
  text::WordList words_;
  HWND owner_ = nullptr;
};

}  // namespace

std::optional<text::WordList> RunSpellOptionsDialog(HWND owner, const std::string& dictionary,
                                                    const text::WordList& words) {
  SpellOptionsForm form(dictionary, words);
  return form.Run(owner);
}

}  // namespace browse::win
