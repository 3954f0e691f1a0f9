#include "browse/win/frm_properties.h"

#include <commctrl.h>

#include <optional>
#include <string>
#include <vector>

#include "browse/clip_properties.h"
#include "browse/viewer.h"
#include "browse/win/clip_list_view.h"
#include "store/clip_repository.h"
#include "text/win/wide.h"
#include "ui/dialog_template.h"
#include "ui/dialogs.h"
#include "ui/dpi.h"
#include "ui/gdi.h"
#include "ui/window.h"

namespace browse::win {
namespace {

using Id = TfrmProperties::Id;

constexpr int kIconPixels = 32;  // at 96 DPI
// The divisor that makes SwitchTab wrap around; it must match the number of captions FormShow
// inserts.
constexpr int kTabCount = 2;

// What each tab shows; the other tab's controls are hidden.
constexpr int kDetailsControls[] = {
    Id::imgtyp,     Id::lblType,   Id::lblSize,  Id::lblDate,  Id::lblName,
    Id::txtName,    Id::lblWindow, Id::txtWindow, Id::lblURL,  Id::txtURL,
    Id::grpHot,     Id::chkHotKey, Id::cboSysKeys, Id::lblDash, Id::cboHotKey,
    Id::chkPaste,   Id::chkSendkeys};
// The memo lies over the same area as the Details controls, so a control added to the page belongs
// in one of these two lists, or it shows on both tabs.
constexpr int kCommentsControls[] = {Id::memo};

class PropertiesForm {
 public:
  PropertiesForm(store::Database& db, std::int64_t clipId) : db_(db), clipId_(clipId) {}

  bool Run(HWND owner) {
    owner_ = owner;
    // Notes the memo could not wrap in good time (the HTML of a copied page)
    // are shown unwrapped, as in the viewer.
    const bool wrapNotes = browse::WrapComments(store::ReadClipNotes(db_, clipId_));
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), Template(wrapNotes).Get(), owner,
                                   &Proc, reinterpret_cast<LPARAM>(this)) == IDOK;
  }

 private:
  static ui::DialogTemplate Template(bool wrapNotes) {
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    const DWORD label = SS_LEFT | SS_NOPREFIX;
    const DWORD edit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    const DWORD list = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    const DWORD check = WS_TABSTOP | BS_AUTOCHECKBOX;
    // About 357 x 383 pixels of client area in the dialog font at 96 DPI.
    ui::DialogTemplate t(style, 238, 236, L"Properties", 8, L"MS Shell Dlg");
    // The tab control comes in WM_INITDIALOG, behind these, at 4,4 230x204.
    t.AddItem(ui::kStaticClass, SS_BITMAP, 14, 26, 22, 20, Id::imgtyp, L"");
    t.AddItem(ui::kStaticClass, label, 44, 26, 180, 8, Id::lblType, L"");
    t.AddItem(ui::kStaticClass, label, 44, 38, 180, 8, Id::lblSize, L"");
    t.AddItem(ui::kStaticClass, label, 44, 50, 180, 8, Id::lblDate, L"");
    t.AddItem(ui::kStaticClass, label, 14, 70, 34, 8, Id::lblName, L"Name :");
    t.AddItem(ui::kEditClass, edit, 50, 68, 174, 12, Id::txtName, L"");
    t.AddItem(ui::kStaticClass, label, 14, 86, 34, 8, Id::lblWindow, L"Window :");
    t.AddItem(ui::kEditClass, edit, 50, 84, 174, 12, Id::txtWindow, L"");
    t.AddItem(ui::kStaticClass, label, 14, 102, 34, 8, Id::lblURL, L"URL :");
    t.AddItem(ui::kEditClass, edit, 50, 100, 174, 12, Id::txtURL, L"");
    t.AddItem(ui::kButtonClass, BS_GROUPBOX, 12, 120, 214, 82, Id::grpHot, L"Hot Key : ");
    t.AddItem(ui::kButtonClass, check, 20, 132, 120, 10, Id::chkHotKey, L"Assign this Hot Key :");
    t.AddItem(ui::kComboBoxClass, list, 20, 146, 70, 120, Id::cboSysKeys, L"");
    t.AddItem(ui::kStaticClass, SS_CENTER, 92, 148, 8, 8, Id::lblDash, L"-");
    t.AddItem(ui::kComboBoxClass, list, 102, 146, 36, 120, Id::cboHotKey, L"");
    t.AddItem(ui::kButtonClass, check, 20, 166, 200, 10, Id::chkPaste,
              L"Paste straight into active application.");
    t.AddItem(ui::kButtonClass, check | BS_MULTILINE | BS_TOP, 20, 180, 200, 18, Id::chkSendkeys,
              L"Send text into active application using keyboard events.");
    const DWORD memo = WS_BORDER | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                       ES_WANTRETURN | (wrapNotes ? 0 : WS_HSCROLL | ES_AUTOHSCROLL);
    t.AddItem(ui::kEditClass, memo, 12, 24, 214, 178, Id::memo, L"");
    t.AddItem(ui::kButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, 130, 214, 50, 14, IDOK, L"Save");
    t.AddItem(ui::kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, 184, 214, 50, 14, IDCANCEL, L"Cancel");
    return t;
  }

  static INT_PTR CALLBACK Proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The pointer and dialog_ are set before anything else, because Item() and the methods built
    // on it need dialog_. Messages that come before WM_INITDIALOG, such as WM_SETFONT, find no
    // pointer and get the default handling.
    if (msg == WM_INITDIALOG) {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      reinterpret_cast<PropertiesForm*>(lParam)->dialog_ = dialog;
    }
    auto* self = reinterpret_cast<PropertiesForm*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!self) return FALSE;
    // The brush is empty until FormShow has made it, and until then the default colours apply. For
    // this message a dialog procedure returns the brush handle itself, not a TRUE or FALSE result.
    if (msg == WM_CTLCOLORSTATIC && self->pageBrush_) {
      // Labels and check boxes on the page take the tab body's colour.
      SetBkColor(reinterpret_cast<HDC>(wParam), self->pageColor_);
      return reinterpret_cast<INT_PTR>(self->pageBrush_.Get());
    }
    try {
      const bool handled = self->OnMessage(msg, wParam, lParam);
      return msg == WM_INITDIALOG ? FALSE : handled;  // FormShow sets the focus
    } catch (...) {
      ui::HandleCurrentException(dialog);
      return msg == WM_INITDIALOG ? FALSE : TRUE;
    }
  }

  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
      case WM_INITDIALOG:
        FormShow();
        return true;
      case WM_DESTROY:
        // The hook calls back through current_, so both must go before the form object does.
        // keyHook_ is still null if FormShow failed before installing it.
        if (keyHook_) UnhookWindowsHookEx(keyHook_);
        keyHook_ = nullptr;
        current_ = nullptr;
        return false;
      case WM_NOTIFY:
        // The tab control sends this when the user changes tabs, but not for TabCtrl_SetCurSel;
        // FormShow and SwitchTab therefore call tcChange themselves.
        if (reinterpret_cast<const NMHDR*>(lParam)->code == TCN_SELCHANGE) tcChange();
        return true;
      case WM_COMMAND:
        return OnCommand(LOWORD(wParam), HIWORD(wParam));
      default:
        return false;
    }
  }

  bool OnCommand(int id, int code) {
    // Tested before the BN_CLICKED filter below, which would otherwise drop this notification.
    if (id == Id::cboSysKeys && code == CBN_SELCHANGE) {
      cboSysKeysChange();
      return true;
    }
    if (code != BN_CLICKED) return false;
    switch (id) {
      case Id::chkHotKey: chkHotKeyClick(); return true;
      // Pasting and sending keys exclude each other, but both may be off, so these are check boxes
      // rather than radio buttons. CheckDlgButton raises no BN_CLICKED, so clearing the other box
      // does not come back here.
      case Id::chkPaste: if (Checked(Id::chkPaste)) Check(Id::chkSendkeys, false); return true;
      case Id::chkSendkeys: if (Checked(Id::chkSendkeys)) Check(Id::chkPaste, false); return true;
      case IDOK: btnOKClick(); return true;
      case IDCANCEL: EndDialog(dialog_, IDCANCEL); return true;
      default: return false;
    }
  }

  // ---- Opening ----

  void FormShow() {
    tc_ = ui::CreateChild(WC_TABCONTROLW, L"", WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, 0,
                          dialog_, Id::tc);
    // Left, top, right and bottom in dialog units: 4 + 230 = 234 and 4 + 204 = 208. MapDialogRect
    // turns them into pixels for the dialog's font.
    RECT units{4, 4, 234, 208};
    MapDialogRect(dialog_, &units);
    // First in the tab order; WS_CLIPSIBLINGS keeps it from painting over the page.
    SetWindowPos(tc_, HWND_TOP, units.left, units.top, units.right - units.left,
                 units.bottom - units.top, SWP_NOACTIVATE);
    // The dialog manager gives its font to the controls of the template only; this one is created
    // afterwards and has to be handed it.
    SendMessageW(tc_, WM_SETFONT, SendMessageW(dialog_, WM_GETFONT, 0, 0), FALSE);
    // Needs the tab control at its final size, since PageColor samples the middle of it. ShowClip
    // later draws the icon on this colour.
    pageColor_ = PageColor();
    pageBrush_.Reset(CreateSolidBrush(pageColor_));
    for (const wchar_t* caption : {L"Details", L"Comments"}) {
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<wchar_t*>(caption);
      TabCtrl_InsertItem(tc_, TabCtrl_GetItemCount(tc_), &item);
    }
    // The lists are not sorted, so an item's index equals its place in these arrays. HotkeyChoice
    // stores those indexes; changing the order changes what a selection means.
    for (const char* text : kSysKeyItems) AddItem(Id::cboSysKeys, text);
    for (const char* text : kHotKeyItems) AddItem(Id::cboHotKey, text);

    ui::PlaceOver(dialog_, owner_);
    TabCtrl_SetCurSel(tc_, 0);
    tcChange();
    for (int id : {Id::txtName, Id::txtWindow, Id::txtURL, Id::memo}) SetText(id, "");

    // A clip that is gone leaves the dialog empty.
    if (const std::optional<store::ClipDetails> clip = store::ReadClipDetails(db_, clipId_))
      ShowClip(*clip);
    else
      ShowHotkey(HotkeyChoice(), 0);

    // The modal loop belongs to Windows, so the form cannot look at keys before the dialog manager
    // does; a message hook limited to this thread can. current_ is set first so that the hook
    // finds its form from the first message on.
    current_ = this;
    keyHook_ = SetWindowsHookExW(WH_GETMESSAGE, &KeyPreview, nullptr, GetCurrentThreadId());
    SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(tc_), TRUE);
  }

  void ShowClip(const store::ClipDetails& clip) {
    const store::ClipRecord& record = clip.record;
    // Must be set before ShowHotkey below, because EnableHotkeyGroup passes the type on to decide
    // which controls are enabled.
    type_ = record.type;
    SetText(Id::txtName, std::string(TrimBlanks(record.name)));
    SetText(Id::txtWindow, std::string(TrimBlanks(record.window)));
    SetText(Id::txtURL, std::string(TrimBlanks(record.url)));
    SetText(Id::lblDate, std::string(TrimBlanks(record.date)));
    SetText(Id::lblType, TypeLabel(record.type));
    SetText(Id::lblSize, SizeLabel(record.size));
    const int pixels = ui::Dpi::Of(dialog_).Scale(kIconPixels);
    // The picture control is only lent the bitmap. icon_ owns it and, as a member of the form,
    // outlives the dialog window.
    icon_ = RowIconBitmap(KindIcon(record.type, record.url), pixels, pageColor_);
    SendMessageW(Item(Id::imgtyp), STM_SETIMAGE, IMAGE_BITMAP,
                 reinterpret_cast<LPARAM>(icon_.Get()));
    SetText(Id::memo, clip.notes);
    ShowHotkey(HotkeyChoiceFromChars(record.hotkeyChars), clip.hotkeyAction);
  }

  // An action counts only with an assigned hotkey: assigned with action 2 checks chkSendkeys
  // alone, while unassigned with action 2 checks neither. The boxes and lists are set before
  // EnableHotkeyGroup, which reads the choice back from them.
  void ShowHotkey(const HotkeyChoice& choice, int action) {
    Check(Id::chkHotKey, choice.assigned);
    SelectItems(choice);
    Check(Id::chkPaste, choice.assigned && action == 1);
    Check(Id::chkSendkeys, choice.assigned && action == 2);
    EnableHotkeyGroup();
  }

  // ---- Controls ----

  void tcChange() {
    const bool details = TabCtrl_GetCurSel(tc_) == 0;
    for (int id : kDetailsControls) ShowWindow(Item(id), details ? SW_SHOW : SW_HIDE);
    for (int id : kCommentsControls) ShowWindow(Item(id), details ? SW_HIDE : SW_SHOW);
  }

  // The colour the tab control fills its body with, which depends on the
  // theme: the page's controls sit on the dialog, above that body.
  COLORREF PageColor() const {
    // Has the control paint itself into a bitmap of its own size and reads one pixel from the
    // middle, away from the tab row and the border. This works before the dialog is visible.
    RECT client = ui::ClientRect(tc_);
    ui::ScreenDc screen;
    ui::UniqueMemoryDc dc(CreateCompatibleDC(screen.Get()));
    ui::UniqueBitmap canvas(CreateCompatibleBitmap(screen.Get(), client.right, client.bottom));
    ui::SelectedObject select(dc.Get(), canvas.Get());
    SendMessageW(tc_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.Get()),
                 PRF_CLIENT | PRF_ERASEBKGND);
    return GetPixel(dc.Get(), client.right / 2, client.bottom / 2);
  }

  // Ctrl+Tab anywhere in the dialog switches to the other tab.
  void SwitchTab() {
    // From tab 0 this gives (0 + 1) % 2 = 1, and from tab 1 it gives (1 + 1) % 2 = 0.
    TabCtrl_SetCurSel(tc_, (TabCtrl_GetCurSel(tc_) + 1) % kTabCount);
    tcChange();
  }

  void chkHotKeyClick() {
    // Checking the box starts with the first entry of both lists; clearing it goes back to the
    // default HotkeyChoice and, below, drops both actions.
    SelectItems(Checked(Id::chkHotKey) ? HotkeyChoice{true, 0, 0} : HotkeyChoice());
    if (!Checked(Id::chkHotKey)) {
      Check(Id::chkPaste, false);
      Check(Id::chkSendkeys, false);
    }
    EnableHotkeyGroup();
  }

  void cboSysKeysChange() {
    // A function key stands alone, so the second list loses its selection. Selected() then reports
    // -1 for it, and that is what Choice() passes on.
    if (IsFunctionKeyItem(Selected(Id::cboSysKeys)))
      SendMessageW(Item(Id::cboHotKey), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    EnableHotkeyGroup();
  }

  HotkeyChoice Choice() const {
    return {Checked(Id::chkHotKey), Selected(Id::cboSysKeys), Selected(Id::cboHotKey)};
  }

  void SelectItems(const HotkeyChoice& choice) {
    SendMessageW(Item(Id::cboSysKeys), CB_SETCURSEL, static_cast<WPARAM>(choice.sysKey), 0);
    SendMessageW(Item(Id::cboHotKey), CB_SETCURSEL, static_cast<WPARAM>(choice.key), 0);
  }

  void EnableHotkeyGroup() {
    // Works from the controls' present state rather than from stored flags, so call it after any
    // change to the check box or the lists.
    const HotkeyGroupState state = HotkeyGroup(Choice(), type_);
    EnableWindow(Item(Id::cboSysKeys), state.lists);
    EnableWindow(Item(Id::cboHotKey), state.keyList);
    EnableWindow(Item(Id::chkPaste), state.paste);
    EnableWindow(Item(Id::chkSendkeys), state.sendKeys);
  }

  // ---- Saving ----

  void btnOKClick() {
    // Filled by position: the order here has to follow the member order of browse::PropertiesForm.
    const browse::PropertiesForm form{Text(Id::txtName), Text(Id::txtWindow), Text(Id::txtURL),
                                      Text(Id::memo),    Choice(),
                                      Checked(Id::chkPaste), Checked(Id::chkSendkeys)};
    // A store error goes to the error handler and leaves the dialog open.
    switch (SaveClipProperties(db_, clipId_, form)) {
      case SaveResult::Saved:
        EndDialog(dialog_, IDOK);
        return;
      case SaveResult::HotkeyInUse:
        Inform("The HotKey you have chosen is already in use, Please re-select.");
        return;
      case SaveResult::NoKeyChosen:
        Inform("Please choose the key of the HotKey, or choose a function key.");
        return;
    }
  }

  // ---- Keys ----

  static LRESULT CALLBACK KeyPreview(int code, WPARAM wParam, LPARAM lParam) {
    // PM_REMOVE matters because a message that is merely peeked at comes through again when it is
    // taken, and would switch the tab twice. IsChild is false for the dialog itself, hence the
    // separate comparison; keys meant for a message box over the dialog match neither test.
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && current_ && msg->message == WM_KEYDOWN &&
        msg->wParam == VK_TAB && GetKeyState(VK_CONTROL) < 0 && msg->hwnd &&
        (msg->hwnd == current_->dialog_ || IsChild(current_->dialog_, msg->hwnd))) {
      // Blanks the message so that the dialog manager does not also take the Tab key as a move of
      // the focus.
      msg->message = WM_NULL;
      current_->SwitchTab();
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  // ---- Helpers ----

  HWND Item(int id) const { return GetDlgItem(dialog_, id); }
  bool Checked(int id) const { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }
  void Check(int id, bool on) { CheckDlgButton(dialog_, id, on ? BST_CHECKED : BST_UNCHECKED); }
  std::string Text(int id) const { return ui::WindowText(Item(id)); }
  void SetText(int id, const std::string& text) { SetWindowTextW(Item(id), Widen(text).c_str()); }
  int Selected(int id) const {
    // No selection is reported as -1, the same value that clears a list when SelectItems sends it
    // back.
    const LRESULT index = SendMessageW(Item(id), CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? -1 : static_cast<int>(index);
  }
  void AddItem(int id, const char* text) {
    SendMessageW(Item(id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(text).c_str()));
  }
  void Inform(const std::string& message) {
    ui::ShowMessage(dialog_, message, "Properties", MB_OK | MB_ICONINFORMATION);
  }

  // The dialog whose keys the hook previews: one at a time, on this thread.
  static inline PropertiesForm* current_ = nullptr;

  // A reference, not a copy: the database must outlive the modal run.
  store::Database& db_;
  std::int64_t clipId_;
  HWND owner_ = nullptr;
  HWND dialog_ = nullptr;
  HWND tc_ = nullptr;
  HHOOK keyHook_ = nullptr;
  std::string type_;  // the clip's Type: whether it can be typed
  ui::UniqueBitmap icon_;
  COLORREF pageColor_ = GetSysColor(COLOR_BTNFACE);
  ui::UniqueBrush pageBrush_;
};

}  // namespace

bool TfrmProperties::Execute(HWND owner, store::Database& db, std::int64_t clipId) {
  // The form is a temporary that lives until Run returns, which covers the window and the hook
  // that point to it.
  return PropertiesForm(db, clipId).Run(owner);
}

}  // namespace browse::win
