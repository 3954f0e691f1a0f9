#include "store/win/frm_settings.h"

#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>

#include <climits>
#include <set>
#include <vector>

#include "text/shortcut.h"
#include "text/win/wide.h"
#include "ui/dialog_template.h"
#include "ui/dialogs.h"
#include "ui/file_dialogs.h"
#include "ui/window.h"

namespace store::win {
namespace {

using F = TfrmSettings;
constexpr WORD kComboClass = 0x0085;
constexpr short kWidth = 320, kHeight = 266;

// One control of the template. page -1: on every page.
struct Item {
  int page;
  const wchar_t* className;  // null: the system class `atom`
  WORD atom;
  DWORD style;
  short x, y, w, h;
  WORD id;  // 0: a label or group box, numbered from firstLabel
  const wchar_t* text;
};

constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kNumber = kEdit | ES_NUMBER;  // typed characters other than digits are dropped
constexpr DWORD kFontList = CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP;
// UDS_AUTOBUDDY takes the control just before it as its partner, so an UPDOWN line must directly
// follow its EDIT line in kItems. UDS_NOTHOUSANDS keeps separators out of the number: NumberOf
// would meet a non-digit in "1,000" and return the default.
constexpr DWORD kUpDown =
    UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;

#define CHECK(page, x, y, w, id, text) {page, nullptr, ui::kButtonClass, kCheck, x, y, w, 10, id, text}
// The first button of a set carries WS_GROUP, which ends the group before it. Windows clears the
// other buttons of a group when one is clicked, so a set whose first flag is missing could merge
// with the set before.
#define RADIO(page, first, x, y, w, id, text) \
  {page, nullptr, ui::kButtonClass, BS_AUTORADIOBUTTON | ((first) ? WS_GROUP | WS_TABSTOP : 0), x, y, w, 10, id, text}
#define GROUP(page, x, y, w, h, text) {page, nullptr, ui::kButtonClass, BS_GROUPBOX, x, y, w, h, 0, text}
#define LABEL(page, x, y, w, text) {page, nullptr, ui::kStaticClass, SS_LEFT, x, y, w, 9, 0, text}
#define EDIT(page, style, x, y, w, id) {page, nullptr, ui::kEditClass, style, x, y, w, 12, id, L""}
#define UPDOWN(page, id) {page, UPDOWN_CLASSW, 0, kUpDown, 0, 0, 0, 0, id, L""}
#define FONTS(page, x, y, w, id) {page, nullptr, kComboClass, kFontList, x, y, w, 120, id, L""}
#define BUTTON(page, x, y, w, id, text) {page, nullptr, ui::kButtonClass, kPush, x, y, w, 14, id, text}

// The order is part of the data: it sets the tab order, pairs each up-down with its edit box, and
// lets FormShow match the created windows to these entries one by one. A new control therefore
// goes next to its neighbours on the page, and page numbers must agree with the tabs, 0 to 3.
const Item kItems[] = {
    // General
    GROUP(0, 12, 24, 144, 40, L"Start Up"),
    CHECK(0, 20, 36, 130, F::chkStartMin, L"Start Minimized."),
    CHECK(0, 20, 50, 130, F::chkWinStart, L"Run at Windows Start"),
    GROUP(0, 164, 24, 144, 40, L"Close Button"),
    CHECK(0, 172, 36, 130, F::chkCloseButton, L"Minimizes Window."),
    GROUP(0, 12, 68, 144, 40, L"Database Backup"),
    CHECK(0, 20, 80, 130, F::chkBackup, L"Create copy on exit."),
    LABEL(0, 20, 94, 70, L"Copies to keep:"),
    EDIT(0, kNumber, 94, 92, 40, F::txtNumBaks),
    UPDOWN(0, F::udNumBaks),
    GROUP(0, 164, 68, 144, 40, L"Tray Menu"),
    LABEL(0, 172, 80, 130, L"Clips listed in the tray menu:"),
    EDIT(0, kNumber, 172, 92, 40, F::txtNumClips),
    UPDOWN(0, F::udNumClips),
    CHECK(0, 12, 114, 120, F::chkPastePicker, L"Display PastePicker Box  with:"),
    {0, HOTKEY_CLASSW, 0, WS_BORDER | WS_TABSTOP, 136, 112, 90, 12, F::hkPastePicker, L""},
    CHECK(0, 24, 128, 150, F::chkShowTrash, L"Display Items in Trash Category"),
    GROUP(0, 12, 142, 296, 26, L"Double Click Action : "),
    RADIO(0, true, 20, 154, 100, F::rbDblClickProperties, L"View Properties"),
    RADIO(0, false, 130, 154, 100, F::rbDblClickCopy, L"Copy To Clipboard"),
    CHECK(0, 12, 174, 200, F::chkWavFile, L"Play this wav file when capturing clips :"),
    EDIT(0, kEdit, 24, 186, 256, F::txtWavFile),
    BUTTON(0, 284, 185, 24, F::btnWavBrowse, L"..."),
    CHECK(0, 12, 204, 120, F::chkIgnoreHDROPS, L"Ignore Drop Files."),
    CHECK(0, 136, 204, 120, F::chkLiveSpelling, L"Enable Live Spell Checking"),
    BUTTON(0, 258, 202, 50, F::btnSpellOptions, L"Options..."),
    CHECK(0, 12, 218, 240, F::chkAltUpDown, L"Alt+Up / Alt+Down copy the previous / next clip"),

    // Appearance
    GROUP(1, 12, 24, 296, 78, L"Fonts"),
    LABEL(1, 20, 38, 70, L"Comments : "),
    FONTS(1, 92, 36, 150, F::cboCommentsFont),
    EDIT(1, kNumber, 250, 36, 30, F::txtSizeCommentsFont),
    LABEL(1, 20, 54, 70, L"Plain Text Clip :"),
    FONTS(1, 92, 52, 150, F::cboClipFont),
    EDIT(1, kNumber, 250, 52, 30, F::txtSizeClipFont),
    LABEL(1, 20, 70, 70, L"Clip List:"),
    FONTS(1, 92, 68, 150, F::cboListFont),
    EDIT(1, kNumber, 250, 68, 30, F::txtSizeListFont),
    LABEL(1, 20, 86, 70, L"Categories:"),
    FONTS(1, 92, 84, 150, F::cboCatFont),
    EDIT(1, kNumber, 250, 84, 30, F::txtSizeCatFont),
    GROUP(1, 12, 106, 296, 44, L"Clip List"),
    CHECK(1, 20, 118, 150, F::chkEnableURLs, L"Enable URLs in Clip List"),
    LABEL(1, 20, 134, 70, L"Active URL Color:"),
    {1, nullptr, kComboClass,
     CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 92, 132,
     100, 120, F::cboColors, L""},
    GROUP(1, 12, 154, 296, 26, L"Categories"),
    CHECK(1, 20, 166, 120, F::chkAutoExpand, L"Auto Expand Selection"),
    CHECK(1, 150, 166, 120, F::chkExpandOnStart, L"Expand on Startup"),
    GROUP(1, 12, 184, 296, 26, L"Image Clips : "),
    RADIO(1, true, 20, 196, 80, F::rbImageScroll, L"Scroll"),
    RADIO(1, false, 110, 196, 80, F::rbImageScale, L"Scale"),
    RADIO(1, false, 200, 196, 80, F::rbImageStretch, L"Stretch"),
    CHECK(1, 12, 216, 250, F::chkSplash, L"Enable Splash Screen - Displays Startup Progress."),

    // Internet
    GROUP(2, 12, 24, 296, 26, L"Launching URLs : "),
    RADIO(2, true, 20, 36, 120, F::rbLaunchExternal, L"External Browser"),
    RADIO(2, false, 150, 36, 120, F::rbLaunchInternal, L"Internal Browser"),
    CHECK(2, 12, 58, 170, F::chkAltIE, L"Attempt to get URL from Following Browser:"),
    EDIT(2, kEdit, 186, 56, 122, F::txtAltIE),
    GROUP(2, 12, 76, 296, 80, L"Email"),
    LABEL(2, 20, 90, 70, L"Email Address : "),
    EDIT(2, kEdit, 96, 88, 204, F::txtEmail),
    LABEL(2, 20, 106, 70, L"SMTP Server : "),
    EDIT(2, kEdit, 96, 104, 204, F::txtSMTP),
    LABEL(2, 20, 122, 70, L"Username:"),
    EDIT(2, kEdit, 96, 120, 204, F::txtSMTPUser),
    LABEL(2, 20, 138, 70, L"Password:"),
    EDIT(2, kEdit | ES_PASSWORD, 96, 136, 204, F::txtSMTPPass),
    BUTTON(2, 12, 164, 100, F::btnDelWeb, L"Delete Web History"),
    BUTTON(2, 120, 164, 100, F::btnDelEmail, L"Delete Email History"),

    // Advanced
    GROUP(3, 12, 24, 296, 44, L"Capture"),
    CHECK(3, 20, 36, 130, F::chkIgnoreText, L"Ignore text clips larger than :"),
    EDIT(3, kNumber, 156, 34, 60, F::txtTextSize),
    LABEL(3, 222, 36, 40, L"bytes"),
    CHECK(3, 20, 52, 130, F::chkIgnoreImage, L"Ignore images larger than :"),
    EDIT(3, kNumber, 156, 50, 60, F::txtImageSize),
    LABEL(3, 222, 52, 40, L"bytes"),
    GROUP(3, 12, 72, 296, 72, L"Purge"),
    CHECK(3, 20, 84, 130, F::chkDelDef, L"Delete clips in default category"),
    LABEL(3, 32, 98, 84, L"which are older than : "),
    EDIT(3, kNumber, 118, 96, 40, F::txtDefDays),
    LABEL(3, 162, 98, 30, L"days"),
    CHECK(3, 20, 112, 130, F::chkDelTrash, L"Delete clips from Trash folder"),
    LABEL(3, 32, 126, 84, L"which are older than : "),
    EDIT(3, kNumber, 118, 124, 40, F::txtTrashDays),
    LABEL(3, 162, 126, 30, L"days"),
    GROUP(3, 12, 150, 296, 30, L"Data Location"),
    EDIT(3, kEdit | ES_READONLY, 20, 162, 250, F::txtDataLoc),
    BUTTON(3, 274, 161, 26, F::DataBrowseBtn, L"..."),

    {-1, nullptr, ui::kButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, 204, 246, 50, 14, IDOK, L"OK"},
    {-1, nullptr, ui::kButtonClass, kPush, 258, 246, 50, 14, IDCANCEL, L"Cancel"},
    // Only the strip of tabs: a tab control's body would paint its own
    // background behind the pages' controls.
    {-1, WC_TABCONTROLW, 0, WS_TABSTOP | WS_CLIPSIBLINGS, 4, 4, 312, 14, F::tabPages, L""},
};

#undef CHECK
#undef RADIO
#undef GROUP
#undef LABEL
#undef EDIT
#undef UPDOWN
#undef FONTS
#undef BUTTON

// Check boxes and the controls they enable.
const struct {
  WORD check;
  WORD targets[2];
} kEnables[] = {
    {F::chkWavFile, {F::txtWavFile, F::btnWavBrowse}},
    {F::chkIgnoreText, {F::txtTextSize}},
    {F::chkIgnoreImage, {F::txtImageSize}},
    {F::chkDelDef, {F::txtDefDays}},
    {F::chkDelTrash, {F::txtTrashDays}},
    {F::chkAltIE, {F::txtAltIE}},
    {F::chkPastePicker, {F::hkPastePicker}},
};

// RGB puts red in the lowest byte, the form urlColor has too, so the values compare directly:
// Maroon is 128 and Navy is 128 * 65536 = 8388608.
const struct {
  const wchar_t* name;
  COLORREF color;
} kColors[] = {
    {L"Black", RGB(0, 0, 0)},       {L"Maroon", RGB(128, 0, 0)},   {L"Green", RGB(0, 128, 0)},
    {L"Olive", RGB(128, 128, 0)},   {L"Navy", RGB(0, 0, 128)},     {L"Purple", RGB(128, 0, 128)},
    {L"Teal", RGB(0, 128, 128)},    {L"Gray", RGB(128, 128, 128)}, {L"Silver", RGB(192, 192, 192)},
    {L"Red", RGB(255, 0, 0)},       {L"Lime", RGB(0, 255, 0)},     {L"Yellow", RGB(255, 255, 0)},
    {L"Blue", RGB(0, 0, 255)},      {L"Fuchsia", RGB(255, 0, 255)}, {L"Aqua", RGB(0, 255, 255)},
    {L"White", RGB(255, 255, 255)},
};

// FillControls and Collect both walk these tables, so one new line makes a field both shown and
// read back.
const std::pair<WORD, std::string Settings::*> kFontLists[] = {
    {F::cboCommentsFont, &Settings::commentFont},
    {F::cboClipFont, &Settings::defFont},
    {F::cboListFont, &Settings::clipListFont},
    {F::cboCatFont, &Settings::catFont},
};

const std::pair<WORD, int Settings::*> kNumbers[] = {
    {F::txtSizeCommentsFont, &Settings::commentSize}, {F::txtSizeClipFont, &Settings::defSize},
    {F::txtSizeListFont, &Settings::sizeClipListFont}, {F::txtSizeCatFont, &Settings::sizeCatFont},
    {F::txtTextSize, &Settings::textSize},             {F::txtImageSize, &Settings::imageSize},
    {F::txtNumClips, &Settings::numClips},             {F::txtNumBaks, &Settings::numBaks},
};

const std::pair<WORD, bool Settings::*> kFlags[] = {
    {F::chkStartMin, &Settings::startMin},       {F::chkWinStart, &Settings::winStart},
    {F::chkCloseButton, &Settings::closeButton}, {F::chkBackup, &Settings::backup},
    {F::chkShowTrash, &Settings::showTrash},     {F::chkWavFile, &Settings::playWav},
    {F::chkIgnoreHDROPS, &Settings::ignoreHDROPS}, {F::chkLiveSpelling, &Settings::liveSpelling},
    {F::chkAltUpDown, &Settings::altUpDown},     {F::chkAutoExpand, &Settings::autoExpand},
    {F::chkExpandOnStart, &Settings::expandOnStart}, {F::chkIgnoreText, &Settings::ignoreText},
    {F::chkIgnoreImage, &Settings::ignoreImage},
};

const std::pair<WORD, std::string Settings::*> kTexts[] = {
    {F::txtWavFile, &Settings::wavFile}, {F::txtEmail, &Settings::email},
    {F::txtSMTP, &Settings::smtpServer}, {F::txtSMTPUser, &Settings::smtpUser},
};

// Called by Windows for the fonts found; a font with several character sets is reported several
// times, and the set keeps one entry of its name.
int CALLBACK AddFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM faces) {
  // Vertical variants ("@Name") are not fonts to pick.
  if (font->lfFaceName[0] != L'@')
    reinterpret_cast<std::set<std::wstring>*>(faces)->insert(font->lfFaceName);
  return 1;
}

std::set<std::wstring> ScreenFonts() {
  std::set<std::wstring> faces;
  HDC screen = GetDC(nullptr);
  LOGFONTW all{};
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(screen, &all, &AddFace, reinterpret_cast<LPARAM>(&faces), 0);
  ReleaseDC(nullptr, screen);
  return faces;
}

// A typed number; empty is the default, a run of digits too long for an
// int the largest int (the load brings it into range).
int NumberOf(const std::string& digits, int fallback) {
  if (digits.empty()) return fallback;
  // The wider type leaves room for one more digit past INT_MAX, and the check after each digit
  // stops the growth. For "99999999999" the tenth digit gives 9999999999, above 2147483647, so
  // INT_MAX is returned before the eleventh is read.
  long long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return fallback;
    value = value * 10 + (c - '0');
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

class Form {
 public:
  Form(HWND mainWindow, OptionsState& state) : mainWindow_(mainWindow), state_(state) {}

  // A static function, as Windows needs a plain callback; the Form is found again through
  // DWLP_USER, which is null until WM_INITDIALOG has stored it. Exceptions end here because they
  // must not pass through the system code that called it.
  static INT_PTR CALLBACK Proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    Form* form = reinterpret_cast<Form*>(GetWindowLongPtrW(dialog, DWLP_USER));
    try {
      // The colour box's rows: asked for before the dialog is set up.
      if (msg == WM_MEASUREITEM && wParam == F::cboColors) {
        // The high word is the height of the system font: with 16 pixels a row becomes 18 high.
        // DWLP_USER may hold no Form yet, so this branch must not use one.
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = HIWORD(GetDialogBaseUnits()) + 2;
        return TRUE;
      }
      if (msg == WM_DRAWITEM && wParam == F::cboColors) {
        DrawColorItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
      }
      if (msg == WM_INITDIALOG) {
        form = reinterpret_cast<Form*>(lParam);
        // The pointer and dialog_ are set before FormShow, since filling an edit box sends
        // notifications that come back through this function.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        form->dialog_ = dialog;
        form->FormShow();
        return TRUE;
      }
      if (!form) return FALSE;
      switch (msg) {
        case WM_COMMAND:
          return form->OnCommand(LOWORD(wParam), HIWORD(wParam));
        case WM_NOTIFY: {
          const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
          if (header->idFrom == F::tabPages && header->code == TCN_SELCHANGE)
            form->ShowPage(TabCtrl_GetCurSel(header->hwndFrom));
          return FALSE;
        }
      }
    } catch (...) {
      ui::HandleCurrentException(dialog);
    }
    return FALSE;
  }

 private:
  HWND Item(WORD id) const { return GetDlgItem(dialog_, id); }
  bool Checked(WORD id) const { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }
  void Check(WORD id, bool on) { CheckDlgButton(dialog_, id, on ? BST_CHECKED : BST_UNCHECKED); }
  std::string Text(WORD id) const { return ui::WindowText(Item(id)); }
  void SetText(WORD id, const std::string& text) {
    SetWindowTextW(Item(id), Widen(text).c_str());
  }

  void FormShow() {
    // Labels and group boxes carry no id of their own in the table.
    WORD label = F::firstLabel;
    // The first child is the first template entry and the next windows follow in table order, so
    // both lists advance together.
    HWND child = GetWindow(dialog_, GW_CHILD);
    for (const ::store::win::Item& item : kItems) {
      if (!child) break;
      if (item.id == 0) SetWindowLongPtrW(child, GWLP_ID, label++);
      pages_.push_back({child, item.page});
      child = GetWindow(child, GW_HWNDNEXT);
    }
    // Below the pages' controls, so that they get the clicks.
    SetWindowPos(Item(F::tabPages), HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Tab index and page number are the same value, so ShowPage can take the selected index as it
    // is.
    for (int i = 0; i < 4; ++i) {
      std::wstring name = Widen(F::kPageNames[i]);
      TCITEMW tab{};
      tab.mask = TCIF_TEXT;
      tab.pszText = name.data();
      TabCtrl_InsertItem(Item(F::tabPages), i, &tab);
    }
    ui::PlaceOver(dialog_, mainWindow_);
    ShowPage(0);
    FillControls();
  }

  void ShowPage(int page) {
    // Setting the selection from code sends no TCN_SELCHANGE, so the call from that handler does
    // not repeat itself.
    TabCtrl_SetCurSel(Item(F::tabPages), page);
    for (const auto& [window, itsPage] : pages_) {
      // Entries of page -1, the buttons and the tab strip, are left alone and stay visible.
      // SW_SHOWNA shows a control without activating it.
      if (itsPage >= 0) ShowWindow(window, itsPage == page ? SW_SHOWNA : SW_HIDE);
    }
  }

  void FillControls() {
    const Settings& s = state_.settings;
    const std::set<std::wstring> faces = ScreenFonts();
    for (const auto& [id, font] : kFontLists) {
      for (const std::wstring& face : faces)
        SendMessageW(Item(id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
      SelectText(id, Widen(s.*font));
    }
    for (const auto& [id, number] : kNumbers) SetText(id, std::to_string(s.*number));
    for (const auto& [id, flag] : kFlags) Check(id, s.*flag);
    for (const auto& [id, text] : kTexts) SetText(id, s.*text);
    SetText(F::txtSMTPPass, s.smtpPass.clear);
    SendDlgItemMessageW(dialog_, F::udNumClips, UDM_SETRANGE32, kMinNumClipsArrows, 50);
    SendDlgItemMessageW(dialog_, F::udNumBaks, UDM_SETRANGE32, kMinNumBaks, kMaxNumBaks);

    Check(F::chkPastePicker, s.pastePicker);
    Check(F::chkShowTrash, s.pastePicker && s.showTrash);
    SetHotKey(s.pastePicker ? s.ppickerHK : "");
    Check(s.dblClick == 2 ? F::rbDblClickCopy : F::rbDblClickProperties, true);

    Check(F::chkEnableURLs, !s.disableURLs);
    for (const auto& color : kColors) AddColor(color.name, color.color);
    if (!SelectColor(static_cast<COLORREF>(s.urlColor))) {
      AddColor(L"Custom", static_cast<COLORREF>(s.urlColor));
      SelectColor(static_cast<COLORREF>(s.urlColor));
    }
    const WORD imageModes[] = {F::rbImageScroll, F::rbImageScale, F::rbImageStretch};
    const int mode = s.imageScale.empty() ? 0 : s.imageScale[0] - '0';
    Check(imageModes[mode >= 0 && mode <= 2 ? mode : 0], true);
    Check(F::chkSplash, state_.splash);

    Check(s.urlLaunch == 1 ? F::rbLaunchInternal : F::rbLaunchExternal, true);
    for (WORD id : {F::rbLaunchExternal, F::rbLaunchInternal})
      EnableWindow(Item(id), state_.browserAvailable);
    Check(F::chkAltIE, !s.altIE.empty());
    SetText(F::txtAltIE, s.altIE);

    const PurgeOption* purges[] = {&state_.defaultPurge, &state_.trashPurge};
    const WORD purgeChecks[] = {F::chkDelDef, F::chkDelTrash};
    const WORD purgeDays[] = {F::txtDefDays, F::txtTrashDays};
    for (int i = 0; i < 2; ++i) {
      Check(purgeChecks[i], purges[i]->flag == 'D' || purges[i]->flag == 'L');
      // What the box shows is what is stored: a sixth digit is not taken.
      SendMessageW(Item(purgeDays[i]), EM_LIMITTEXT, store::kPurgeNumberDigits, 0);
      SetText(purgeDays[i], std::to_string(purges[i]->days));
    }
    SetText(F::txtDataLoc, state_.dataFolder);
    EnableWindow(Item(F::btnSpellOptions), state_.spellOptions != nullptr);
    for (const auto& rule : kEnables) ApplyEnable(rule.check);
  }

  // A swatch of the colour, then its name.
  static void DrawColorItem(const DRAWITEMSTRUCT& item) {
    if (item.itemID == static_cast<UINT>(-1)) return;
    const bool selected = item.itemState & ODS_SELECTED;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    RECT swatch = item.rcItem;
    // Two pixels stay free above and below, and the width is twice the height left: a row 18 high
    // gets a swatch of 14 by 28.
    InflateRect(&swatch, 0, -2);
    swatch.left += 2;
    swatch.right = swatch.left + (swatch.bottom - swatch.top) * 2;
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(item.itemData));
    FillRect(item.hDC, &swatch, brush);
    DeleteObject(brush);
    FrameRect(item.hDC, &swatch, GetSysColorBrush(COLOR_WINDOWTEXT));
    wchar_t name[64] = {};
    // CB_GETLBTEXT takes no buffer size, so the length is asked for first: up to 63 characters fit
    // with the terminating null. A longer name is left blank.
    if (SendMessageW(item.hwndItem, CB_GETLBTEXTLEN, item.itemID, 0) < 64)
      SendMessageW(item.hwndItem, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(name));
    RECT text = item.rcItem;
    text.left = swatch.right + 4;
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawTextW(item.hDC, name, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
  }

  // Selects a font by name, adding it first when the list has none of that name. A stored font
  // missing on this machine thus stays selected and Collect reads it back unchanged.
  void SelectText(WORD id, const std::wstring& text) {
    LRESULT index =
        SendMessageW(Item(id), CB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(text.c_str()));
    if (index == CB_ERR)
      index = SendMessageW(Item(id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(Item(id), CB_SETCURSEL, index, 0);
  }

  void AddColor(const wchar_t* name, COLORREF color) {
    const LRESULT index =
        SendMessageW(Item(F::cboColors), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // The colour travels as the row's item data, which DrawColorItem paints and Collect reads; the
    // name is just a label.
    SendMessageW(Item(F::cboColors), CB_SETITEMDATA, index, color);
  }

  bool SelectColor(COLORREF color) {
    const LRESULT count = SendMessageW(Item(F::cboColors), CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      if (static_cast<COLORREF>(SendMessageW(Item(F::cboColors), CB_GETITEMDATA, i, 0)) == color) {
        SendMessageW(Item(F::cboColors), CB_SETCURSEL, i, 0);
        return true;
      }
    }
    return false;
  }

  // The control holds the key in the low byte and the modifiers in the high byte: Ctrl with V is
  // 0x56 and 2, together 0x0256. Text that does not parse leaves 0, which empties the control.
  void SetHotKey(const std::string& shortcutText) {
    WORD value = 0;
    if (const auto shortcut = text::ParseShortcut(shortcutText)) {
      const BYTE modifiers = (shortcut->shift ? HOTKEYF_SHIFT : 0) |
                             (shortcut->ctrl ? HOTKEYF_CONTROL : 0) |
                             (shortcut->alt ? HOTKEYF_ALT : 0);
      value = MAKEWORD(shortcut->key, modifiers);
    }
    SendMessageW(Item(F::hkPastePicker), HKM_SETHOTKEY, value, 0);
  }

  std::string HotKeyText() const {
    const WORD value = static_cast<WORD>(SendMessageW(Item(F::hkPastePicker), HKM_GETHOTKEY, 0, 0));
    if (LOBYTE(value) == 0) return std::string();
    text::Shortcut shortcut;
    shortcut.key = LOBYTE(value);
    shortcut.shift = HIBYTE(value) & HOTKEYF_SHIFT;
    shortcut.ctrl = HIBYTE(value) & HOTKEYF_CONTROL;
    shortcut.alt = HIBYTE(value) & HOTKEYF_ALT;
    return text::ShortcutText(shortcut);
  }

  // A check box without a rule matches nothing, so OnCommand can pass the id of whatever was
  // clicked.
  void ApplyEnable(WORD check) {
    for (const auto& rule : kEnables) {
      if (rule.check != check) continue;
      for (WORD target : rule.targets) {
        if (target) EnableWindow(Item(target), Checked(check));
      }
    }
  }

  INT_PTR OnCommand(WORD id, WORD code) {
    if (code != BN_CLICKED) return FALSE;
    switch (id) {
      case IDOK:
        if (Collect()) EndDialog(dialog_, IDOK);
        return TRUE;
      case IDCANCEL:
        EndDialog(dialog_, IDCANCEL);
        return TRUE;
      case F::chkPastePicker:
        if (!Checked(id))
          SetHotKey("");
        else if (!state_.settings.pastePicker)
          SetHotKey("CTRL+V");
        break;
      case F::btnWavBrowse:
        BrowseWav();
        return TRUE;
      case F::DataBrowseBtn:
        if (const auto folder = ui::BrowseForFolder(mainWindow_ ? mainWindow_ : dialog_,
                                                    "Data Location", Text(F::txtDataLoc)))
          SetText(F::txtDataLoc, *folder);
        return TRUE;
      case F::btnSpellOptions:
        if (state_.spellOptions) state_.spellOptions(dialog_);
        return TRUE;
      case F::btnDelWeb:
        DeleteHistory("_history", "Web history deleted.");
        return TRUE;
      case F::btnDelEmail:
        DeleteHistory("_emails", "Email history deleted.");
        return TRUE;
    }
    ApplyEnable(id);
    return FALSE;
  }

  void BrowseWav() {
    const auto file = ui::OpenFileDialog(dialog_, "Wav Files", "*.wav");
    if (!file) return;
    SetText(F::txtWavFile, *file);
    // Plays the file as a trial. SND_ASYNC returns without waiting for the end, and SND_NODEFAULT
    // keeps the system sound from standing in for a file that cannot be found, so that case is
    // reported.
    if (!PlaySoundW(Widen(*file).c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT))
      ui::ShowMessage(dialog_, "The sound " + *file + " could not be played.", "Options",
                      MB_OK | MB_ICONWARNING);
  }

  void DeleteHistory(const char* file, const char* done) {
    // Uses the folder the dialog opened with, even if another has just been chosen in the box. The
    // deletion takes effect at once and Cancel does not bring the file back.
    DeleteFileW(Widen(state_.dataFolder + "\\" + file).c_str());
    ui::ShowMessage(dialog_, done, "Options", MB_OK | MB_ICONINFORMATION);
  }

  // The controls into the state; false, with the dialog left open, when a
  // purge box is refused.
  bool Collect() {
    // Both purge boxes are judged before anything is stored, so a refusal leaves state_ untouched.
    const std::optional<PurgeOption> defaultPurge =
        PurgeFromBox(state_.defaultPurge, Checked(F::chkDelDef), Text(F::txtDefDays));
    const std::optional<PurgeOption> trashPurge =
        PurgeFromBox(state_.trashPurge, Checked(F::chkDelTrash), Text(F::txtTrashDays));
    if (!defaultPurge || !trashPurge) {
      ShowPage(3);
      ui::ShowMessage(dialog_, kPurgeDaysMessage, "Options", MB_OK | MB_ICONWARNING);
      // WM_NEXTDLGCTL moves the focus and keeps the default button marking right, which SetFocus
      // alone would not. If both boxes were refused, the default category's box gets the focus.
      SendMessageW(dialog_, WM_NEXTDLGCTL,
                   reinterpret_cast<WPARAM>(Item(defaultPurge ? F::txtTrashDays : F::txtDefDays)),
                   TRUE);
      return false;
    }
    // Starts from the loaded values so that fields without a control here, such as saveWhen or
    // wordWrap, go through unchanged.
    Settings s = state_.settings;
    const Settings defaults;
    for (const auto& [id, font] : kFontLists) s.*font = Text(id);
    for (const auto& [id, number] : kNumbers) s.*number = NumberOf(Text(id), defaults.*number);
    for (const auto& [id, flag] : kFlags) s.*flag = Checked(id);
    for (const auto& [id, text] : kTexts) s.*text = Text(id);
    s.smtpPass.clear = Text(F::txtSMTPPass);
    s.dblClick = Checked(F::rbDblClickCopy) ? 2 : 1;
    s.pastePicker = Checked(F::chkPastePicker);
    s.ppickerHK = HotKeyText();
    s.disableURLs = !Checked(F::chkEnableURLs);
    const LRESULT color = SendMessageW(Item(F::cboColors), CB_GETCURSEL, 0, 0);
    if (color != CB_ERR)
      s.urlColor = static_cast<int>(SendMessageW(Item(F::cboColors), CB_GETITEMDATA, color, 0));
    s.imageScale = Checked(F::rbImageStretch) ? "2" : Checked(F::rbImageScale) ? "1" : "0";
    s.urlLaunch = Checked(F::rbLaunchInternal) ? 1 : 0;
    s.altIE = Checked(F::chkAltIE) ? Text(F::txtAltIE) : std::string();

    // From here on state_ changes; the reading above worked on a local copy, so an exception there
    // leaves it whole.
    state_.settings = s;
    state_.defaultPurge = *defaultPurge;
    state_.trashPurge = *trashPurge;
    state_.splash = Checked(F::chkSplash);
    state_.dataFolder = Text(F::txtDataLoc);
    return true;
  }

  // The up-down of the tray clip count stops at 5; typed values may go lower.
  static constexpr int kMinNumClipsArrows = 5;

  HWND mainWindow_;
  OptionsState& state_;
  HWND dialog_ = nullptr;
  std::vector<std::pair<HWND, int>> pages_;
};

}  // namespace

bool ScreenFontInstalled(const std::string& face) {
  // An empty face name would match every font and so count as installed.
  if (face.empty()) return false;
  std::set<std::wstring> faces;
  HDC screen = GetDC(nullptr);
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  ui::CopyFaceName(Widen(face), wanted.lfFaceName);
  // The name is given this time, so Windows reports fonts of that name in any character set, and
  // one hit is enough.
  EnumFontFamiliesExW(screen, &wanted, &AddFace, reinterpret_cast<LPARAM>(&faces), 0);
  ReleaseDC(nullptr, screen);
  return !faces.empty();
}

// Builds the template in table order and runs the dialog until it ends. Returns true with the new
// values in state after OK, and false with state untouched otherwise.
bool TfrmSettings::Execute(HWND mainWindow, OptionsState& state) {
  ui::DialogTemplate form(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                          kWidth, kHeight, L"Options", 8, L"MS Shell Dlg");
  for (const ::store::win::Item& item : kItems) {
    if (item.className)
      form.AddItem(item.className, item.style, item.x, item.y, item.w, item.h, item.id, item.text);
    else
      form.AddItem(item.atom, item.style, item.x, item.y, item.w, item.h, item.id, item.text);
  }
  OptionsState edited = state;
  Form dialog(mainWindow, edited);
  const INT_PTR pressed = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), form.Get(), mainWindow,
                                                  &Form::Proc, reinterpret_cast<LPARAM>(&dialog));
  // Also covers a dialog that could not be created, where the call returns 0 or -1.
  if (pressed != IDOK) return false;
  state = edited;
  return true;
}

}  // namespace store::win
