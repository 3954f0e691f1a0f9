#include "browse/win/text_tools.h"

#include <richedit.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "browse/win/clip_viewer.h"
#include "store/settings.h"
#include "text/win/wide.h"
#include "ui/dialogs.h"
#include "ui/rich_edit.h"

namespace browse::win {
namespace {

constexpr char kEndReached[] = "End of document reached.";
// Where the dialogs open, from the main window's top-left corner.
constexpr int kDialogLeft = 15;
constexpr int kDialogTop = 90;

CHARRANGE Selection(HWND edit) {
  CHARRANGE range{};
  SendMessageW(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  return range;
}

std::wstring SelectedText(HWND edit) {
  const CHARRANGE selected = Selection(edit);
  std::wstring chars(static_cast<std::size_t>(selected.cpMax - selected.cpMin) + 1, L'\0');
  chars.resize(static_cast<std::size_t>(
      SendMessageW(edit, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(chars.data()))));
  return chars;
}

text::TextRange AsRange(const CHARRANGE& chars) {
  return text::TextRange{static_cast<std::size_t>(chars.cpMin),
                         static_cast<std::size_t>(chars.cpMax - chars.cpMin)};
}

void Select(HWND edit, const text::TextRange& range) {
  CHARRANGE chars{static_cast<LONG>(range.start), static_cast<LONG>(range.end())};
  SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&chars));
}

void ReplaceSelection(HWND edit, const std::string& utf8) {
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(Widen(utf8).c_str()));
}

// Each edit in place, from the last to the first so that the positions of
// the ones still to come hold; drawn once at the end.
void ApplyEdits(HWND edit, const text::TextEdits& edits) {
  if (edits.empty()) return;
  SendMessageW(edit, WM_SETREDRAW, FALSE, 0);
  for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
    Select(edit, it->range);
    ReplaceSelection(edit, it->replacement);
  }
  SendMessageW(edit, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(edit, nullptr, TRUE);
}

// Whether every character and paragraph of the range has one format, so
// that one replacement of the range keeps it.
bool OneFormat(HWND edit, const text::TextRange& range) {
  auto masks = [edit](const text::TextRange& part) {
    Select(edit, part);
    CHARFORMAT2W chars{};
    chars.cbSize = sizeof chars;
    SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&chars));
    PARAFORMAT2 paragraph{};
    paragraph.cbSize = sizeof paragraph;
    SendMessageW(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
    return std::make_pair(chars.dwMask, paragraph.dwMask);
  };
  // A format that differs within the selection drops out of its mask.
  return masks(range) == masks(text::TextRange{range.start, 1});
}

text::FindOptions OptionsOf(DWORD flags) {
  return text::FindOptions{(flags & FR_MATCHCASE) != 0, (flags & FR_WHOLEWORD) != 0};
}

}  // namespace

TextTools::TextTools(ClipViewer& viewer, const store::Settings& settings)
    : viewer_(viewer), settings_(settings) {}

TextTools::~TextTools() {
  // Gone already when the main window, its owner, went first.
  if (dialog_ && IsWindow(dialog_)) DestroyWindow(dialog_);
}

UINT TextTools::FindMessage() {
  static const UINT message = RegisterWindowMessageW(FINDMSGSTRINGW);
  return message;
}

bool TextTools::Editable() const {
  // A big clip shows only its start, read-only, and a DirectPaste makes the
  // editor read-only for a moment: the tools leave it alone then.
  return (GetWindowLongPtrW(viewer_.EditView(), GWL_STYLE) & ES_READONLY) == 0;
}

void TextTools::ShowEditor() {
  viewer_.SelectClipTab();
  SetFocus(viewer_.EditView());
}

// ---- Case and Reformat ------------------------------------------------------------------

void TextTools::ChangeCase(text::CaseChange change) {
  if (!Editable()) return;
  ShowEditor();
  HWND edit = viewer_.EditView();
  const CHARRANGE selected = Selection(edit);
  if (selected.cpMin == selected.cpMax) {
    ui::SetPlainText(edit, text::ChangeCase(ui::GetPlainText(edit), change), settings_.defFont,
                     settings_.defSize);
    return;
  }
  ReplaceSelection(edit, text::ChangeCase(Narrow(SelectedText(edit)), change));
  // Case changes keep the length: the same characters stay selected.
  SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selected));
}

void TextTools::Reformat() {
  if (!Editable()) return;
  HWND edit = viewer_.EditView();
  ui::RichBytes before = ui::SaveRtf(edit);
  ShowEditor();
  const text::EditorText content(ui::GetPlainText(edit));
  ApplyEdits(edit, content.Reformat());
  viewer_.ReformatDone(std::move(before));
}

// ---- Find and replace -------------------------------------------------------------------

void TextTools::mnuFindInClipClick() { OpenDialog(false); }
void TextTools::mnuReplaceClick() { OpenDialog(true); }

void TextTools::OpenDialog(bool replace) {
  if (dialog_ && replaceDialog_ == replace) {
    SetActiveWindow(dialog_);
    return;
  }
  if (dialog_) DestroyWindow(dialog_);
  dialog_ = nullptr;
  if (replace) {
    std::wstring chars = SelectedText(viewer_.EditView());
    chars.resize(std::min(chars.size(), std::size(findWhat_) - 1));
    std::copy(chars.c_str(), chars.c_str() + chars.size() + 1, findWhat_);
  }
  const DWORD kept = request_.Flags & (FR_MATCHCASE | FR_WHOLEWORD);
  request_ = FINDREPLACEW{};
  request_.lStructSize = sizeof request_;
  request_.hwndOwner = viewer_.Handle();
  request_.Flags = kept | FR_DOWN | FR_HIDEUPDOWN;
  request_.lpstrFindWhat = findWhat_;
  request_.wFindWhatLen = static_cast<WORD>(std::size(findWhat_));
  request_.lpstrReplaceWith = replaceWith_;
  request_.wReplaceWithLen = static_cast<WORD>(std::size(replaceWith_));
  dialog_ = replace ? ReplaceTextW(&request_) : FindTextW(&request_);
  replaceDialog_ = replace;
  if (!dialog_) return;
  RECT main{};
  GetWindowRect(GetAncestor(viewer_.Handle(), GA_ROOT), &main);
  SetWindowPos(dialog_, nullptr, main.left + kDialogLeft, main.top + kDialogTop, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
}

void TextTools::OnDialogNotification(const FINDREPLACEW& request) {
  if (request.Flags & FR_DIALOGTERM) {
    dialog_ = nullptr;
    return;
  }
  const std::string what = Narrow(request.lpstrFindWhat);
  const text::FindOptions options = OptionsOf(request.Flags);
  if (request.Flags & FR_REPLACEALL)
    ReplaceAll(what, Narrow(request.lpstrReplaceWith), options);
  else if (request.Flags & FR_REPLACE)
    Replace(what, Narrow(request.lpstrReplaceWith), options);
  else if (request.Flags & FR_FINDNEXT)
    FindNext(what, options);
}

bool TextTools::TranslateDialogMessage(MSG& msg) {
  return dialog_ && IsDialogMessageW(dialog_, &msg);
}

void TextTools::Replaced() {
  // The dialog has the focus, so no focus change of the editor writes the
  // clip back: the replacement is stored now. An editor with the focus
  // writes it back when it loses it, as after any edit.
  if (GetFocus() != viewer_.EditView()) viewer_.tbEVSaveClick();
}

void TextTools::ReachedTheEnd() {
  // Over the open dialog, which has the keys back once the box is closed.
  HWND owner = dialog_ && IsWindow(dialog_) ? dialog_ : GetAncestor(viewer_.Handle(), GA_ROOT);
  ui::ShowMessage(owner, kEndReached, "Stashling", MB_OK | MB_ICONINFORMATION);
  SendMessageW(viewer_.EditView(), EM_SETSEL, 0, 0);
}

bool TextTools::FindNext(const std::string& what, const text::FindOptions& options) {
  HWND edit = viewer_.EditView();
  const CHARRANGE selected = Selection(edit);
  const LONG start = selected.cpMin == selected.cpMax ? selected.cpMin : selected.cpMin + 1;
  const std::optional<text::TextRange> match =
      text::EditorText(ui::GetPlainText(edit)).Find(what, static_cast<std::size_t>(start), options);
  if (!match) {
    ReachedTheEnd();
    return false;
  }
  Select(edit, *match);
  // The focus stays where it is, in the dialog when it asked: its Enter
  // then finds the next match again, where in the editor it would type a
  // line break over this one. The editor shows its selection unfocused.
  viewer_.SelectClipTab();
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  return true;
}

void TextTools::Replace(const std::string& what, const std::string& with,
                        const text::FindOptions& options) {
  HWND edit = viewer_.EditView();
  const text::TextRange range = AsRange(Selection(edit));
  if (Editable() && text::EditorText(ui::GetPlainText(edit)).IsMatch(range, what, options)) {
    ReplaceSelection(edit, with);
    Replaced();
  }
  FindNext(what, options);
}

void TextTools::ReplaceAll(const std::string& what, const std::string& with,
                           const text::FindOptions& options) {
  HWND edit = viewer_.EditView();
  if (Editable()) {
    const text::TextRange range = AsRange(Selection(edit));
    const text::EditorText content(ui::GetPlainText(edit));
    // From a selected match on; else from where Find would start.
    std::size_t from = range.start;
    if (range.length > 0 && !content.IsMatch(range, what, options)) ++from;
    const text::TextEdits edits = content.ReplaceAll(what, with, from, options);
    if (!edits.empty()) {
      // One replacement of the whole span builds the text once; where the
      // span holds more than one format, each match is replaced on its own
      // so that the formatting between them stays.
      const text::TextEdit joined = content.Joined(edits);
      viewer_.SelectClipTab();
      if (OneFormat(edit, joined.range))
        ApplyEdits(edit, text::TextEdits{joined});
      else
        ApplyEdits(edit, edits);
      Replaced();
    }
  }
  ReachedTheEnd();
}

}  // namespace browse::win
