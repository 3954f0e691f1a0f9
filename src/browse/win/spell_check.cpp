#include "browse/win/spell_check.h"

#include <commctrl.h>
#include <richedit.h>
#include <richole.h>
#include <tom.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "browse/win/clip_viewer.h"
#include "browse/win/frm_spell_check.h"
#include "browse/win/frm_spell_options.h"
#include "browse/win/hunspell_speller.h"
#include "platform/win/file_system.h"
#include "platform/win/folders.h"
#include "store/settings.h"
#include "ui/com.h"
#include "ui/dialogs.h"
#include "ui/gdi.h"
#include "ui/window.h"

namespace browse::win {
namespace {

constexpr UINT_PTR kSubclassId = 0x5350;
constexpr UINT_PTR kCheckTimer = 0x5350;
// The pause after a change or a scroll before the lines in view are
// checked: typing goes on undisturbed, and a burst of keys costs one check.
constexpr UINT kCheckDelayMs = 300;
// A view never shows more; a long line without wrapping is checked only
// this far from the first visible character.
constexpr LONG kMaxCheckedUnits = 20000;
constexpr COLORREF kUnderlineColour = RGB(255, 0, 0);

// Not in mingw's uuid library.
constexpr IID kTextDocumentId = {0x8CC497C0, 0xA1DF, 0x11CE,
                                 {0x80, 0x98, 0x00, 0xAA, 0x00, 0x47, 0xBE, 0x5D}};

// The height in pixels of the font of the characters [start, end), from the
// editor's text object model, which reads formats without moving the
// selection; 0 when the editor cannot say.
LONG FontHeightOf(HWND editor, LONG start, LONG end, HDC dc) {
  ui::ComPtr<IRichEditOle> ole;
  if (!SendMessageW(editor, EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(ole.Put())) || !ole)
    return 0;
  ui::ComPtr<ITextDocument> document;
  if (FAILED(ole->QueryInterface(kTextDocumentId, reinterpret_cast<void**>(document.Put()))))
    return 0;
  ui::ComPtr<ITextRange> range;
  ui::ComPtr<ITextFont> font;
  float points = 0;
  if (FAILED(document->Range(start, end, range.Put())) || FAILED(range->GetFont(font.Put())) ||
      FAILED(font->GetSize(&points)) || points <= 0 || points > 1000)
    return 0;
  return MulDiv(static_cast<int>(points * 100), GetDeviceCaps(dc, LOGPIXELSY), 7200);
}

LONG TextLength(HWND editor) {
  GETTEXTLENGTHEX how{GTL_NUMCHARS | GTL_PRECISE, 1200};
  return static_cast<LONG>(SendMessageW(editor, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&how), 0));
}

// The characters [from, to) as the editor counts them: a paragraph end is one CR.
std::u16string CharsOf(HWND editor, LONG from, LONG to) {
  std::u16string chars(static_cast<std::size_t>(to - from) + 1, u'\0');
  TEXTRANGEW range{{from, to}, reinterpret_cast<wchar_t*>(chars.data())};
  chars.resize(static_cast<std::size_t>(
      SendMessageW(editor, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range))));
  return chars;
}

POINTL PosFromChar(HWND editor, LONG index) {
  POINTL at{};
  SendMessageW(editor, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), index);
  return at;
}

LONG LineOf(HWND editor, LONG index) {
  return static_cast<LONG>(SendMessageW(editor, EM_EXLINEFROMCHAR, 0, index));
}

LONG LineStart(HWND editor, LONG line) {
  return static_cast<LONG>(SendMessageW(editor, EM_LINEINDEX, line, 0));
}

// A wavy line two pixels high under [x1, x2) at y.
void DrawWave(HDC dc, LONG x1, LONG x2, LONG y) {
  std::vector<POINT> points;
  for (LONG x = x1; x < x2; x += 2) points.push_back({x, y + ((x - x1) / 2 % 2 ? 0 : 2)});
  if (points.size() > 1) Polyline(dc, points.data(), static_cast<int>(points.size()));
}

}  // namespace

std::unique_ptr<text::Speller> OpenDictionaryBesideProgram() {
  return OpenHunspell(platform::win::ExeFolder());
}

SpellCheck::SpellCheck(ClipViewer& viewer, const store::Settings& settings, FolderOf dataFolder,
                       OpenSpeller openSpeller)
    : viewer_(viewer),
      settings_(settings),
      dataFolder_(std::move(dataFolder)),
      openSpeller_(std::move(openSpeller)),
      editor_(viewer.EditView()) {
  SetWindowSubclass(editor_, EditorProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

SpellCheck::~SpellCheck() {
  if (IsWindow(editor_)) {
    KillTimer(editor_, kCheckTimer);
    RemoveWindowSubclass(editor_, EditorProc, kSubclassId);
  }
}

void SpellCheck::UseDictionary(OpenSpeller openSpeller) {
  openSpeller_ = std::move(openSpeller);
  checker_.reset();
  unavailable_ = false;
  EditorReset();
}

bool SpellCheck::Live() const { return settings_.liveSpelling && !unavailable_; }

text::SpellChecker* SpellCheck::Checker() {
  if (checker_ || unavailable_) return checker_.get();
  std::unique_ptr<text::Speller> speller = openSpeller_();
  if (!speller) {
    // Set first: the message box runs messages, and with them more checks.
    unavailable_ = true;
    underlined_.clear();
    ui::ShowMessage(GetAncestor(editor_, GA_ROOT), kDictionaryMissing, "Stashling",
                    MB_OK | MB_ICONWARNING);
    return nullptr;
  }
  platform::win::WinFileSystem files;
  const std::optional<std::string> personal = files.ReadFile(PersonalListPath());
  checker_ = std::make_unique<text::SpellChecker>(
      std::move(speller), text::WordList::Parse(personal.value_or(std::string())));
  return checker_.get();
}

void SpellCheck::OptionsClick(HWND owner) {
  platform::win::WinFileSystem files;
  // The checker's list holds this session's additions; without one, the file.
  const text::WordList words =
      checker_ ? checker_->Personal()
               : text::WordList::Parse(files.ReadFile(PersonalListPath()).value_or(std::string()));
  const std::optional<text::WordList> kept =
      RunSpellOptionsDialog(owner, std::string("English (United States), ") + kDictionaryName, words);
  if (!kept) return;
  const std::string path = PersonalListPath();
  if (!files.WriteFile(path, kept->Serialize())) {
    ui::ShowMessage(owner, "Unable to save the word list " + path, "Stashling",
                    MB_OK | MB_ICONERROR);
    return;
  }
  // A removed word is wrong again: the checker starts afresh from the file.
  checker_.reset();
  EditorReset();
}

std::string SpellCheck::PersonalListPath() const {
  return dataFolder_() + "\\" + kPersonalWordsFile;
}

void SpellCheck::SavePersonalList() {
  const std::string path = PersonalListPath();
  platform::win::WinFileSystem files;
  if (!files.WriteFile(path, checker_->Personal().Serialize()))
    ui::ShowMessage(GetAncestor(editor_, GA_ROOT), "Unable to save the word list " + path,
                    "Stashling", MB_OK | MB_ICONERROR);
}

// ---- Live spelling ----------------------------------------------------------------------

void SpellCheck::ApplySettings() {
  if (Live()) {
    Schedule();
    return;
  }
  KillTimer(editor_, kCheckTimer);
  if (!underlined_.empty()) {
    underlined_.clear();
    InvalidateRect(editor_, nullptr, FALSE);
  }
}

void SpellCheck::Schedule() {
  if (Live()) SetTimer(editor_, kCheckTimer, kCheckDelayMs, nullptr);
}

void SpellCheck::EditorReset() {
  underlined_.clear();
  checkedFirst_ = -1;
  textLength_ = 0;
  Schedule();
}

void SpellCheck::EditorChanged() {
  if (!Live()) return;
  const LONG length = TextLength(editor_);
  const LONG delta = length - textLength_;
  textLength_ = length;
  if (underlined_.empty()) {
    Schedule();
    return;
  }
  // Typing and deleting change the text at the caret: an underline there
  // goes, and the ones after it move, until the next check places them.
  CHARRANGE caret{};
  SendMessageW(editor_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&caret));
  const LONG at = caret.cpMin - std::max(delta, 0L);
  const LONG removedEnd = at + std::max(-delta, 0L);
  std::vector<text::TextRange> kept;
  for (text::TextRange range : underlined_) {
    const LONG start = static_cast<LONG>(range.start), end = static_cast<LONG>(range.end());
    if (end < at) {
      kept.push_back(range);
    } else if (start > removedEnd) {
      range.start = static_cast<std::size_t>(start + delta);
      kept.push_back(range);
    }
  }
  underlined_ = std::move(kept);
  Schedule();
}

void SpellCheck::CheckVisibleNow() {
  KillTimer(editor_, kCheckTimer);
  // Not while another tab hides the editor (its window may be hidden too: the tests).
  if (!Live() || !(GetWindowLongPtrW(editor_, GWL_STYLE) & WS_VISIBLE)) return;
  text::SpellChecker* checker = Checker();
  if (!checker) return;
  // The whole lines in view: from the first visible one to the one at the
  // bottom edge.
  RECT view{};
  SendMessageW(editor_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&view));
  const LONG length = TextLength(editor_);
  const LONG first =
      LineStart(editor_, static_cast<LONG>(SendMessageW(editor_, EM_GETFIRSTVISIBLELINE, 0, 0)));
  POINTL bottom{view.left, view.bottom - 1};
  const LONG lastLine = LineOf(
      editor_, static_cast<LONG>(SendMessageW(editor_, EM_CHARFROMPOS, 0,
                                              reinterpret_cast<LPARAM>(&bottom))));
  LONG end = LineStart(editor_, lastLine + 1);
  if (end < 0 || end > length) end = length;
  end = std::min(end, first + kMaxCheckedUnits);

  const std::u16string chars = CharsOf(editor_, std::max(first, 0L), end);
  std::vector<text::TextRange> misspelt;
  for (const text::SpellWord& word : text::SplitWords(chars)) {
    // A word cut by the end of the range is not all there.
    if (word.range.end() == chars.size() && end < length) continue;
    if (!checker->IsCorrect(word.utf8))
      misspelt.push_back({word.range.start + static_cast<std::size_t>(first), word.range.length});
  }
  checkedFirst_ = first;
  textLength_ = length;
  if (misspelt != underlined_) {
    underlined_ = std::move(misspelt);
    InvalidateRect(editor_, nullptr, FALSE);
  }
}

void SpellCheck::DrawUnderlines(HDC dc) {
  RECT view{};
  SendMessageW(editor_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&view));
  IntersectClipRect(dc, view.left, view.top, view.right, view.bottom);
  TEXTMETRICW metrics{};
  {
    const ui::UniqueFont font = ui::MakeFont(settings_.defFont, settings_.defSize);
    const ui::SelectedObject selected(dc, font.Get());
    GetTextMetricsW(dc, &metrics);
  }
  const ui::UniquePen pen(CreatePen(PS_SOLID, 1, kUnderlineColour));
  const ui::SelectedObject selected(dc, pen.Get());
  const LONG length = TextLength(editor_);
  for (const text::TextRange& range : underlined_) {
    const LONG start = static_cast<LONG>(range.start), end = static_cast<LONG>(range.end());
    if (end > length) continue;
    const LONG line = LineOf(editor_, start);
    if (LineOf(editor_, end - 1) != line) continue;  // broken by the wrap: left alone
    const POINTL left = PosFromChar(editor_, start);
    if (left.y > view.bottom) continue;
    POINTL right = PosFromChar(editor_, end);
    if (right.y != left.y || right.x <= left.x) {
      // The word ends its line: its last character's width is guessed.
      right = PosFromChar(editor_, end - 1);
      right.x += metrics.tmAveCharWidth;
    }
    // The line ends where the next begins; the last one is as high as the
    // one before it, or as a line of the plain text font.
    LONG lineBottom = left.y + metrics.tmHeight;
    const LONG next = LineStart(editor_, line + 1);
    const POINTL below = PosFromChar(editor_, next > 0 ? next : start);
    if (below.y > left.y) {
      lineBottom = below.y;
    } else if (line > 0) {
      const POINTL above = PosFromChar(editor_, LineStart(editor_, line - 1));
      if (above.y < left.y) lineBottom = left.y + (left.y - above.y);
    }
    // Under the word, not at the foot of its line: a heading's line holds
    // the space after its paragraph too.
    LONG waveY = lineBottom - 3;
    if (const LONG height = FontHeightOf(editor_, start, end, dc); height > 0)
      waveY = std::min(waveY, left.y + height);
    if (lineBottom < view.top) continue;
    DrawWave(dc, left.x, right.x, waveY);
  }
}

LRESULT CALLBACK SpellCheck::EditorProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<SpellCheck*>(data);
  try {
    switch (msg) {
      case WM_TIMER:
        if (wParam != kCheckTimer) break;
        self->CheckVisibleNow();
        return 0;
      case WM_PAINT: {
        const LRESULT result = DefSubclassProc(hwnd, msg, wParam, lParam);
        if (!self->Live()) return result;
        if (!self->underlined_.empty()) self->DrawUnderlines(ui::WindowDc(hwnd).Get());
        // Scrolling in any way repaints: new lines in view are checked.
        const LONG first = LineStart(
            hwnd, static_cast<LONG>(SendMessageW(hwnd, EM_GETFIRSTVISIBLELINE, 0, 0)));
        if (first != self->checkedFirst_) self->Schedule();
        return result;
      }
      case WM_SIZE: self->Schedule(); break;
      case WM_NCDESTROY:
        KillTimer(hwnd, kCheckTimer);
        RemoveWindowSubclass(hwnd, EditorProc, kSubclassId);
        self->editor_ = nullptr;
        break;
      default: break;
    }
  } catch (...) {
    ui::HandleCurrentException(GetAncestor(hwnd, GA_ROOT));
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

// ---- Spell Check Clip ---------------------------------------------------------------------

void SpellCheck::tbSpellClick() {
  HWND editor = viewer_.EditView();
  // A big clip shows only its start, read-only: it cannot be corrected.
  if (GetWindowLongPtrW(editor, GWL_STYLE) & ES_READONLY) return;
  viewer_.SelectClipTab();
  text::SpellChecker* checker = Checker();
  if (!checker) return;
  const LONG length = TextLength(editor);
  text::SpellWalk walk(CharsOf(editor, 0, length), *checker);
  HWND owner = GetAncestor(editor, GA_ROOT);
  if (walk.Current()) RunSpellCheckDialog(owner, editor, walk, [this] { SavePersonalList(); });
  SetFocus(editor);
  if (walk.Changes() > 0) viewer_.tbEVSaveClick();
  if (!walk.Current())
    ui::ShowMessage(owner, kSpellCheckComplete, "Stashling", MB_OK | MB_ICONINFORMATION);
  CheckVisibleNow();
}

}  // namespace browse::win
