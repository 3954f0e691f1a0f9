/*
 * Steps through the misspelt words of a rich edit control in a modal dialog. ShowCurrent selects
 * the walk's current word in the editor and fills the fields; a button goes to Answer, which tells
 * the walk, applies the edits it returns and calls ShowCurrent again. The cycle ends with IDOK
 * when the walk has no current word left, or with IDCANCEL from the user. Editor and walk must
 * stay in step, since the ranges the walk gives are used directly as editor positions.
 */
#include "browse/win/frm_spell_check.h"

#include <richedit.h>

#include <string>
#include <vector>

#include "text/win/wide.h"
#include "ui/dialog_template.h"
#include "ui/dpi.h"
#include "ui/window.h"

namespace browse::win {
namespace {

using Id = SpellCheckIds;

// Where the dialog opens, from the owner's top-left corner, unless it
// would hide the word.
constexpr int kDialogLeft = 15;
constexpr int kDialogTop = 90;
// Room kept around the word's line, in pixels at 96 DPI.
constexpr int kWordLineRoom = 24;

// Borrowed pointers to what the caller of RunSpellCheckDialog passed in; they hold for the modal
// run and nothing here frees them.
struct SpellState {
  HWND editor;
  text::SpellWalk* walk;
  const std::function<void()>* wordAdded;
};

ui::DialogTemplate Template() {
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  const DWORD button = BS_PUSHBUTTON | WS_TABSTOP;
  ui::DialogTemplate t(style, 236, 148, kSpellCheckCaption, 8, L"MS Shell Dlg");
  t.AddItem(ui::kStaticClass, SS_LEFT, 7, 7, 150, 8, Id::lblWord, L"Not in dictionary:");
  t.AddItem(ui::kEditClass, WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, 7, 17, 150, 13, Id::txtWord,
            L"");
  // The shortcut letter of a label moves the focus to the next control that can take it, so a
  // label has to stay directly before its field.
  t.AddItem(ui::kStaticClass, SS_LEFT, 7, 35, 150, 8, Id::lblChangeTo, L"Change &to:");
  t.AddItem(ui::kEditClass, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 45, 150, 13,
            Id::txtChangeTo, L"");
  t.AddItem(ui::kStaticClass, SS_LEFT, 7, 63, 150, 8, Id::lblSuggestions, L"&Suggestions:");
  // LBS_NOTIFY is what makes the list report selections and double clicks. There is no sorting
  // style, so the suggestions keep the order they are added in.
  t.AddItem(ui::kListBoxClass, WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY, 7, 73, 150, 68,
            Id::lstSuggestions, L"");
  t.AddItem(ui::kButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, 165, 17, 64, 14, Id::btnChange,
            L"&Change");
  t.AddItem(ui::kButtonClass, button, 165, 35, 64, 14, Id::btnChangeAll, L"Change A&ll");
  t.AddItem(ui::kButtonClass, button, 165, 57, 64, 14, Id::btnIgnore, L"&Ignore");
  t.AddItem(ui::kButtonClass, button, 165, 75, 64, 14, Id::btnIgnoreAll, L"I&gnore All");
  t.AddItem(ui::kButtonClass, button, 165, 97, 64, 14, Id::btnAdd, L"&Add to dictionary");
  t.AddItem(ui::kButtonClass, button, 165, 127, 64, 14, IDCANCEL, L"Cancel");
  return t;
}

void Select(HWND editor, const text::TextRange& range) {
  // The end is exclusive: a range from 10 to 14 selects characters 10 to 13.
  CHARRANGE chars{static_cast<LONG>(range.start), static_cast<LONG>(range.end())};
  SendMessageW(editor, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&chars));
}

// From the last edit to the first, so that the places of the others hold.
void ApplyEdits(HWND editor, const text::TextEdits& edits) {
  // With places 5 and 20 each growing by one character, changing 5 first would push the other to
  // 21; changing 20 first leaves 5 where it was.
  for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
    Select(editor, it->range);
    // TRUE lets the editor undo the replacement.
    SendMessageW(editor, EM_REPLACESEL, TRUE,
                 reinterpret_cast<LPARAM>(Widen(it->replacement).c_str()));
  }
}

// The dialog moves off the word: above its line when there is room on the
// screen, else below it.
void KeepWordInSight(HWND dialog, HWND editor, const text::TextRange& range) {
  // A rich edit control writes the position through wParam, in client coordinates, and takes the
  // character index in lParam.
  POINTL at{};
  SendMessageW(editor, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at),
               static_cast<LPARAM>(range.start));
  POINT word{at.x, at.y};
  ClientToScreen(editor, &word);
  RECT box{};
  GetWindowRect(dialog, &box);
  const int room = ui::Dpi::Of(dialog).Scale(kWordLineRoom);
  // At 96 DPI the room is 24, so a word at y = 300 counts as covered when the dialog's top is
  // above 324 and its bottom below 288, with the word's x inside the dialog.
  const bool covered = word.x >= box.left && word.x < box.right && word.y + room > box.top &&
                       word.y - room / 2 < box.bottom;
  if (!covered) return;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromPoint(word, MONITOR_DEFAULTTONEAREST), &monitor);
  const LONG height = box.bottom - box.top;
  // For that word and a dialog 240 high, the new top is 300 - 12 - 240 = 48. If the work area
  // starts at 60, that does not fit and the dialog goes to 300 + 24 = 324.
  LONG top = word.y - room / 2 - height;
  if (top < monitor.rcWork.top) top = word.y + room;
  SetWindowPos(dialog, nullptr, box.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The walk's word, selected in the editor, with its suggestions; the end
// of the walk closes the dialog.
void ShowCurrent(HWND dialog, const SpellState& state) {
  // This can be empty on the very first call from WM_INITDIALOG; the dialog then ends at once with
  // IDOK.
  const auto& word = state.walk->Current();
  if (!word) {
    EndDialog(dialog, IDOK);
    return;
  }
  Select(state.editor, word->range);
  // Scrolling comes before KeepWordInSight, which measures where the word is on the screen.
  SendMessageW(state.editor, EM_SCROLLCARET, 0, 0);
  KeepWordInSight(dialog, state.editor, word->range);
  SetDlgItemTextW(dialog, Id::txtWord, Widen(word->utf8).c_str());
  HWND list = GetDlgItem(dialog, Id::lstSuggestions);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  const std::vector<std::string> suggestions = state.walk->Suggestions();
  for (const std::string& suggestion : suggestions)
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(suggestion).c_str()));
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the change-to field is filled separately below.
  // Without suggestions it gets the word itself, ready to be edited.
  SendMessageW(list, LB_SETCURSEL, suggestions.empty() ? -1 : 0, 0);
  SetDlgItemTextW(dialog, Id::txtChangeTo,
                  Widen(suggestions.empty() ? word->utf8 : suggestions.front()).c_str());
}

void SuggestionChosen(HWND dialog) {
  HWND list = GetDlgItem(dialog, Id::lstSuggestions);
  const LRESULT index = SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (index == LB_ERR) return;
  // LB_GETTEXTLEN leaves out the terminating null that LB_GETTEXT writes. A text of 5 characters
  // needs a buffer of 6, and the resize then cuts it back to 5.
  std::wstring chosen(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, index, 0)) + 1,
                      L'\0');
  chosen.resize(static_cast<std::size_t>(
      SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(chosen.data()))));
  SetDlgItemTextW(dialog, Id::txtChangeTo, chosen.c_str());
}

// True when the button was one of the dialog's.
bool Answer(HWND dialog, SpellState& state, int id) {
  text::SpellWalk& walk = *state.walk;
  // Read before the walk moves on, because ShowCurrent overwrites this field with the next word's
  // suggestion.
  const std::string changeTo = ui::WindowText(GetDlgItem(dialog, Id::txtChangeTo));
  switch (id) {
    case Id::btnChange: ApplyEdits(state.editor, walk.Change(changeTo)); break;
    case Id::btnChangeAll: ApplyEdits(state.editor, walk.ChangeAll(changeTo)); break;
    case Id::btnIgnore: walk.Ignore(); break;
    case Id::btnIgnoreAll: walk.IgnoreAll(); break;
    case Id::btnAdd:
      walk.Add();
      (*state.wordAdded)();
      break;
    // Notifications of the edit fields arrive here too, such as those sent while the user types.
    // Returning before ShowCurrent keeps it from replacing the typed text.
    default: return false;
  }
  ShowCurrent(dialog, state);
  return true;
}

INT_PTR CALLBACK SpellProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  try {
    // Still null during WM_INITDIALOG, which stores the pointer; that case therefore uses lParam
    // directly.
    auto* state = reinterpret_cast<SpellState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (msg) {
      case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        RECT owner{};
        if (GetWindowRect(GetWindow(dialog, GW_OWNER), &owner))
          SetWindowPos(dialog, nullptr, owner.left + kDialogLeft, owner.top + kDialogTop, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowCurrent(dialog, *reinterpret_cast<SpellState*>(lParam));
        // TRUE lets the dialog manager set the focus to the first tab stop, the change-to field;
        // the read-only word field is not a tab stop.
        return TRUE;
      }
      case WM_COMMAND: {
        if (!state) return FALSE;
        const int id = LOWORD(wParam);
        // Escape and the close box come here as well. Changes already made stay in the editor.
        if (id == IDCANCEL) {
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        }
        if (id == Id::lstSuggestions) {
          if (HIWORD(wParam) == LBN_SELCHANGE) SuggestionChosen(dialog);
          // The first click of the pair has already put the suggestion into the change-to field,
          // so this acts just like the Change button.
          if (HIWORD(wParam) == LBN_DBLCLK) Answer(dialog, *state, Id::btnChange);
          return TRUE;
        }
        return Answer(dialog, *state, id) ? TRUE : FALSE;
      }
      default: break;
    }
  } catch (...) {
    ui::HandleCurrentException(dialog);
  }
  return FALSE;
}

}  // namespace

INT_PTR RunSpellCheckDialog(HWND owner, HWND editor, text::SpellWalk& walk,
                            const std::function<void()>& wordAdded) {
  const ui::DialogTemplate form = Template();
  // A local is enough, since the call below returns after the dialog has closed.
  SpellState state{editor, &walk, &wordAdded};
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), form.Get(), owner, &SpellProc,
                                 reinterpret_cast<LPARAM>(&state));
}

}  // namespace browse::win
