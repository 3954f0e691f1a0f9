#include "ui/edit_keys.h"

#include <richedit.h>

#include <string>

#include "text/editing_keys.h"

namespace ui {
namespace {

enum class BoxKind { None, Edit, RichEdit };

BoxKind KindOf(HWND window) {
  wchar_t name[32] = {};
  if (!window || !GetClassNameW(window, name, 32)) return BoxKind::None;
  if (lstrcmpiW(name, L"Edit") == 0) return BoxKind::Edit;
  if (lstrcmpiW(name, MSFTEDIT_CLASS) == 0 || lstrcmpiW(name, RICHEDIT_CLASSW) == 0)
    return BoxKind::RichEdit;
  return BoxKind::None;
}

// The text as the control counts its character positions: a rich edit
// control counts a paragraph break as one character, an edit control a line
// break as two.
std::u16string PositionedText(HWND box, BoxKind kind) {
  std::wstring chars;
  if (kind == BoxKind::RichEdit) {
    GETTEXTLENGTHEX lengthQuery{GTL_PRECISE | GTL_NUMCHARS, 1200};
    const LRESULT length =
        SendMessageW(box, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&lengthQuery), 0);
    if (length <= 0) return {};
    chars.assign(static_cast<std::size_t>(length) + 1, L'\0');
    GETTEXTEX query{};
    query.cb = static_cast<DWORD>(chars.size() * sizeof(wchar_t));
    query.flags = GT_DEFAULT;
    query.codepage = 1200;
    const LRESULT copied = SendMessageW(box, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&query),
                                        reinterpret_cast<LPARAM>(chars.data()));
    chars.resize(copied > 0 && copied <= length ? static_cast<std::size_t>(copied) : 0);
  } else {
    const int length = GetWindowTextLengthW(box);
    if (length <= 0) return {};
    chars.assign(static_cast<std::size_t>(length) + 1, L'\0');
    chars.resize(static_cast<std::size_t>(GetWindowTextW(box, chars.data(), length + 1)));
  }
  return std::u16string(chars.begin(), chars.end());
}

void DeleteWord(HWND box, BoxKind kind, bool before) {
  if (GetWindowLongPtrW(box, GWL_STYLE) & ES_READONLY) return;
  DWORD start = 0, end = 0;
  SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  if (start == end) {
    const std::u16string text = PositionedText(box, kind);
    const text::CharSpan span =
        before ? text::WordBefore(text, start) : text::WordAfter(text, start);
    if (span.start == span.end) return;
    SendMessageW(box, EM_SETSEL, span.start, span.end);
  }
  // A selection goes as Delete would take it; undoable either way.
  SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
}

}  // namespace

bool IsTextBox(HWND window) { return KindOf(window) != BoxKind::None; }

EditingKeyRoute RouteEditingKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return EditingKeyRoute::NotEditing;
  const BoxKind kind = KindOf(msg.hwnd);
  if (kind == BoxKind::None) return EditingKeyRoute::NotEditing;
  text::Shortcut key;
  key.key = static_cast<int>(msg.wParam);
  key.shift = GetKeyState(VK_SHIFT) < 0;
  key.ctrl = GetKeyState(VK_CONTROL) < 0;
  key.alt = GetKeyState(VK_MENU) < 0;
  HWND box = msg.hwnd;
  switch (text::EditingKeyOf(key)) {
    case text::EditingKey::None: return EditingKeyRoute::NotEditing;
    case text::EditingKey::Native: return EditingKeyRoute::ToControl;
    case text::EditingKey::SelectAll: SendMessageW(box, EM_SETSEL, 0, -1); break;
    case text::EditingKey::Cut: SendMessageW(box, WM_CUT, 0, 0); break;
    case text::EditingKey::Copy: SendMessageW(box, WM_COPY, 0, 0); break;
    case text::EditingKey::Paste: SendMessageW(box, WM_PASTE, 0, 0); break;
    case text::EditingKey::Undo: SendMessageW(box, WM_UNDO, 0, 0); break;
    case text::EditingKey::DeleteWordBefore: DeleteWord(box, kind, true); break;
    case text::EditingKey::DeleteWordAfter: DeleteWord(box, kind, false); break;
  }
  return EditingKeyRoute::Done;
}

}  // namespace ui
