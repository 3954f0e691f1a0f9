/*
 * Runs a modal list dialog built from an in-memory template and returns which clip was chosen and
 * for what. Execute keeps the state on its stack and passes it to FormCreate, which hangs it on
 * the dialog, where the window procedures find it through StateOf. The subclassed list handles
 * typing and the right button, while the dialog procedure handles Enter, Esc, double clicks and
 * the loss of activation. Whatever ends the dialog goes through Close, which fills in the choice
 * that Execute returns.
 */
#include "paste/win/frm_ctrlv.h"

#include <commctrl.h>
#include <windowsx.h>

#include "text/win/wide.h"
#include "ui/dialog_template.h"
#include "ui/dpi.h"
#include "ui/window.h"

namespace paste::win {
namespace {

constexpr WORD kListBoxClass = 0x0083;
constexpr UINT_PTR kSubclassId = 0xC7A1;
// The designed client area and item height, at 96 DPI.
constexpr int kClientWidth = 187;
constexpr int kClientHeight = 76;
constexpr int kItemHeight = 13;

// The pointers borrow Execute's arguments, which outlive the modal dialog. They are set even when
// the function they point to is empty, so it is the function itself that has to be tested before a
// call.
struct PickerState {
  const std::vector<RecentClip>* all;  // the list before anything is typed
  const std::function<void(HWND)>* place;
  const std::function<bool()>* propertiesEnabled;
  const TfrmCTRLV::Matcher* narrow;
  std::vector<RecentClip> shown;  // the entries, in list order
  std::wstring typed;
  TfrmCTRLV::Choice choice;
  bool closing = false;
};

// Null until FormCreate has stored the state; messages sent before WM_INITDIALOG see that.
PickerState* StateOf(HWND dialog) {
  return reinterpret_cast<PickerState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// The first close wins: hiding the window deactivates it, and that must not
// turn a choice into a Cancel.
void Close(HWND dialog, TfrmCTRLV::Result result) {
  PickerState* state = StateOf(dialog);
  if (!state || state->closing) return;
  state->closing = true;
  if (result != TfrmCTRLV::Result::Cancel) {
    const LRESULT index = SendDlgItemMessageW(dialog, TfrmCTRLV::kLstClipsId, LB_GETCURSEL, 0, 0);
    // With no selection LB_GETCURSEL gives LB_ERR, which is negative, and the choice then keeps
    // its default, Cancel. Execute returns this choice and ignores the dialog's own result code.
    if (index >= 0 && static_cast<std::size_t>(index) < state->shown.size()) {
      state->choice.result = result;
      state->choice.clipId = state->shown[static_cast<std::size_t>(index)].id;
    }
  }
  EndDialog(dialog, result == TfrmCTRLV::Result::Cancel ? IDCANCEL : IDOK);
}

// Right button released over the list: the entry under the pointer becomes
// the selected one, then the pop-up menu opens at the pointer.
void ShowMenu(HWND list, POINT client) {
  HWND dialog = GetParent(list);
  const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(client.x, client.y));
  // The high word is 0 when the point lies in the list's client area; the low word is then the
  // nearest entry. Otherwise the selection stays as it was.
  if (HIWORD(hit) == 0) SendMessageW(list, LB_SETCURSEL, LOWORD(hit), 0);
  ui::UniqueMenu menu(CreatePopupMenu());
  AppendMenuW(menu.Get(), MF_STRING, TfrmCTRLV::kPasteItemId, L"Paste &Item");
  const std::function<bool()>& enabled = *StateOf(dialog)->propertiesEnabled;
  const bool properties = enabled && enabled();
  AppendMenuW(menu.Get(), MF_STRING | (properties ? 0 : MF_GRAYED), TfrmCTRLV::kItemPropertiesId,
              L"Item &Properties");
  SetMenuDefaultItem(menu.Get(), TfrmCTRLV::kPasteItemId, FALSE);
  POINT screen = client;
  ClientToScreen(list, &screen);
  // TPM_RETURNCMD hands back the item id, or 0 when the menu is dismissed, instead of sending
  // WM_COMMAND. That matters because the item ids 1 and 2 equal IDOK and IDCANCEL: sent as a
  // command, "Item &Properties" would cancel the dialog.
  const int chosen = TrackPopupMenu(menu.Get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x,
                                    screen.y, 0, dialog, nullptr);
  if (chosen == TfrmCTRLV::kPasteItemId) Close(dialog, TfrmCTRLV::Result::Paste);
  if (chosen == TfrmCTRLV::kItemPropertiesId) Close(dialog, TfrmCTRLV::Result::Properties);
}

void FillList(HWND dialog, const PickerState& state) {
  HWND list = GetDlgItem(dialog, TfrmCTRLV::kLstClipsId);
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  // Close uses the selected row as an index into state.shown, so the rows must keep that order;
  // the list box therefore has no sorting style.
  for (const RecentClip& clip : state.shown)
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(clip.name).c_str()));
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// The typed text takes the foot of the window while there is one.
void LayOut(HWND dialog, const PickerState& state) {
  const ui::Dpi dpi = ui::Dpi::Of(dialog);
  const int width = dpi.Scale(kClientWidth), height = dpi.Scale(kClientHeight);
  // The window keeps its height and the foot is cut from the list: at 96 DPI the foot takes 13 + 2
  // = 15 of the 76 pixels and leaves the list 61.
  const int footHeight = state.typed.empty() ? 0 : dpi.Scale(kItemHeight + 2);
  ui::MoveTo(GetDlgItem(dialog, TfrmCTRLV::kLstClipsId), 0, 0, width, height - footHeight);
  HWND foot = GetDlgItem(dialog, TfrmCTRLV::kTypedId);
  ui::MoveTo(foot, 0, height - footHeight, width, footHeight);
  const std::wstring shown = state.shown.empty() ? state.typed + L"  (no clip)" : state.typed;
  SetWindowTextW(foot, shown.c_str());
  ShowWindow(foot, state.typed.empty() ? SW_HIDE : SW_SHOW);
}

// A typed character narrows the list, Backspace widens it; false for keys
// that are not typing.
bool Type(HWND dialog, PickerState& state, wchar_t c) {
  if (c == L'\b') {
    if (state.typed.empty()) return true;
    // A character outside the BMP is stored as two units. For D83D DE00 this removes DE00, and the
    // check below then removes D83D, so one Backspace deletes one whole character.
    state.typed.pop_back();
    // A pair's high half does not stay alone.
    if (!state.typed.empty() && state.typed.back() >= 0xD800 && state.typed.back() <= 0xDBFF)
      state.typed.pop_back();
  } else if (c >= 0x20 && c != 0x7F) {
    state.typed += c;
    // Half a pair cannot be converted for the matcher, so the list is refreshed only when the next
    // WM_CHAR brings the other half.
    if (c >= 0xD800 && c <= 0xDBFF) return true;  // the low half follows
  } else {
    return false;
  }
  // An empty text restores the full list without asking the matcher, which is therefore called
  // only with something to match.
  state.shown = state.typed.empty() ? *state.all : (*state.narrow)(Narrow(state.typed));
  FillList(dialog, state);
  LayOut(dialog, state);
  return true;
}

LRESULT CALLBACK ListProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR) {
  if (msg == WM_CHAR) {
    PickerState* state = StateOf(GetParent(list));
    try {
      // Without a matcher the character falls through to the list box, whose own handling moves
      // the selection.
      if (state && *state->narrow &&
          Type(GetParent(list), *state, static_cast<wchar_t>(wParam)))
        return 0;
    } catch (...) {
      ui::HandleCurrentException(GetParent(list));
      return 0;
    }
  }
  if (msg == WM_RBUTTONUP) {
    try {
      ShowMenu(list, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    } catch (...) {
      ui::HandleCurrentException(GetParent(list));
    }
    return 0;
  }
  // A subclass has to be removed before its window is gone; the procedure and id must be the pair
  // given to SetWindowSubclass.
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(list, &ListProc, kSubclassId);
  return DefSubclassProc(list, msg, wParam, lParam);
}

void FormCreate(HWND dialog, PickerState& state) {
  // This comes first because the handlers reached from the calls below look the state up through
  // the dialog.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&state));
  const ui::Dpi dpi = ui::Dpi::Of(dialog);
  // Borderless: the window is its client area.
  SetWindowPos(dialog, nullptr, 0, 0, dpi.Scale(kClientWidth), dpi.Scale(kClientHeight),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  HWND list = GetDlgItem(dialog, TfrmCTRLV::kLstClipsId);
  SendMessageW(list, LB_SETITEMHEIGHT, 0, dpi.Scale(kItemHeight));
  FillList(dialog, state);
  LayOut(dialog, state);
  SetWindowSubclass(list, &ListProc, kSubclassId, 0);
  // The window already has its final size and contents here, so the callback can measure it when
  // choosing a position.
  if (*state.place) (*state.place)(dialog);
  SetFocus(list);
}

INT_PTR CALLBACK PickerProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  try {
    switch (msg) {
      case WM_INITDIALOG:
        FormCreate(dialog, *reinterpret_cast<PickerState*>(lParam));
        return FALSE;  // the focus is set
      case WM_COMMAND:
        // Enter with no entry left (nothing matches what is typed) chooses nothing.
        if (LOWORD(wParam) == IDOK && !StateOf(dialog)->shown.empty())
          Close(dialog, TfrmCTRLV::Result::Paste);
        if (LOWORD(wParam) == IDCANCEL) Close(dialog, TfrmCTRLV::Result::Cancel);
        if (LOWORD(wParam) == TfrmCTRLV::kLstClipsId && HIWORD(wParam) == LBN_DBLCLK)
          Close(dialog, TfrmCTRLV::Result::Paste);
        return TRUE;
      case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) Close(dialog, TfrmCTRLV::Result::Cancel);
        return FALSE;
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLORLISTBOX: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
        SetBkColor(dc, GetSysColor(COLOR_INFOBK));
        // The colour messages are an exception among dialog messages: the brush is returned
        // directly, not through DWLP_MSGRESULT. It is a system brush, so nobody has to delete it.
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_INFOBK));
      }
      default:
        return FALSE;
    }
  } catch (...) {
    // Exceptions are stopped here, as in ListProc, because they must not travel through the system
    // code that calls a window procedure.
    ui::HandleCurrentException(dialog);
  }
  return FALSE;
}

}  // namespace

TfrmCTRLV::Choice TfrmCTRLV::Execute(HWND owner, const std::vector<RecentClip>& clips,
                                     const std::function<void(HWND)>& place,
                                     const std::function<bool()>& propertiesEnabled,
                                     const Matcher& narrow) {
  // These sizes are dialog units and only provisional: FormCreate and LayOut replace them with
  // scaled pixels.
  ui::DialogTemplate form(WS_POPUP | DS_SETFONT, 125, 50, L"PastePicker", 8, L"MS Shell Dlg");
  form.AddItem(kListBoxClass, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 0,
               125, 50, kLstClipsId, L"");
  form.AddItem(ui::kStaticClass, SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, 0, 50, 125, 0,
               kTypedId, L"");
  // Outside the window: it is there so that Esc has a Cancel button to press.
  form.AddItem(ui::kButtonClass, BS_PUSHBUTTON, -100, -100, 40, 14, IDCANCEL, L"Cancel");
  // shown starts as a copy of clips, since typing replaces it, while all keeps pointing at the
  // untouched list. If the dialog cannot be created, the default choice, Cancel, is returned.
  PickerState state{&clips, &place, &propertiesEnabled, &narrow, clips, {}, {}};
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), form.Get(), owner, &PickerProc,
                          reinterpret_cast<LPARAM>(&state));
  return state.choice;
}

}  // namespace paste::win
