#include "browse/win/clip_search_commands.h"

#include <commctrl.h>

#include <utility>
#include <vector>

#include "browse/clip_search.h"
#include "text/win/wide.h"
#include "ui/command_table.h"
#include "ui/dpi.h"
#include "ui/status_panel.h"
#include "ui/wait_cursor.h"
#include "ui/window.h"

namespace browse::win {
namespace {

constexpr UINT_PTR kSubclassId = 0x4642;  // any value unique on the box
// The filter runs once typing pauses this long, not at every key.
constexpr UINT_PTR kFilterTimer = 0x4643;
// Keys at 0, 100 and 200 ms cause one query at about 350 ms, not three.
constexpr UINT kTypingPauseMs = 150;
constexpr int kBoxHeight = 22;  // at 96 DPI

}  // namespace

ClipSearchCommands::ClipSearchCommands(SearchHost& host, ui::CommandTable& commands,
                                       store::Database& db, ui::StatusPanel& status,
                                       ClipListCommands& list, HWND parent, int boxId)
    : host_(host), db_(db), status_(status), list_(list) {
  box_ = ui::CreateChild(L"EDIT", L"", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                         WS_EX_CLIENTEDGE, parent, boxId);
  SendMessageW(box_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
               FALSE);
  SendMessageW(box_, EM_SETCUEBANNER, TRUE,
               reinterpret_cast<LPARAM>(L"Type to filter clips (Ctrl+E)"));
  // The box, the callback and the two commands below all keep the bare this pointer, so the object
  // must stay at its address and outlive them.
  SetWindowSubclass(box_, &BoxProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  // Choosing a category (or anything else that lists one again) ends the filter.
  list_.onCategoryListed = [this] { EmptyFilterBox(); };
  commands.Add({cmdSearchClips, [this] { Find1Click(); }});
  commands.Add({cmdFilterClips, [this] { FocusFilterBox(); }});
}

int ClipSearchCommands::FilterBoxHeight() const { return ui::Dpi::Of(box_).Scale(kBoxHeight); }

// ---- Find -------------------------------------------------------------

void ClipSearchCommands::Find1Click() {
  host_.CatchUpSearchIndex();
  host_.SetWindowBusy(true);
  try {
    TfrmFind::Execute(host_.MainWindow(),
                      [this](const TfrmFind::Choice& choice) { return btnFindClick(choice); });
  } catch (...) {
    // The flag is taken back on both ways out; left set, it would keep the list's and the tree's
    // selection events ignored.
    host_.SetWindowBusy(false);
    throw;
  }
  host_.SetWindowBusy(false);
  list_.lstDetailsChange();  // the commands follow the list the search left
}

std::size_t ClipSearchCommands::btnFindClick(const TfrmFind::Choice& choice) {
  SearchRequest request{choice.text, choice.field, std::nullopt};
  // No category id means all categories; otherwise the selected one is searched, or the default
  // one when none is selected.
  if (!choice.allCategories)
    request.categoryId = host_.FocusedCategory().value_or(host_.DefaultCategoryId());

  ui::WaitCursor wait;
  EmptyFilterBox();  // the list shows the search's hits, not the filter's
  // The old rows go before the search starts, so they are not taken for its hits while it runs.
  list_.ShowFoundClips({}, SearchingStatus(0), request.categoryId);
  const std::vector<store::ClipRecord> hits =
      SearchClips(db_, request, [this](std::size_t examined) {
        status_.Show(SearchingStatus(examined));
        status_.PaintNow();
      });
  std::vector<ClipRow> rows;
  rows.reserve(hits.size());
  for (const store::ClipRecord& hit : hits) {
    rows.push_back(MakeClipRow(hit, locale_.StoredDateSettings(), locale_));
    rows.back().searchHit = true;
  }
  list_.ShowFoundClips(std::move(rows), SearchResultsStatus(hits.size()), request.categoryId);
  if (!hits.empty() && choice.field == SearchField::Comments) host_.ShowCommentsTab();
  return hits.size();
}

// ---- The filter box ---------------------------------------------------

void ClipSearchCommands::FocusFilterBox() {
  SetFocus(box_);
  SendMessageW(box_, EM_SETSEL, 0, -1);
}

void ClipSearchCommands::SetBoxText(const std::string& text) {
  // A one-line edit box sends EN_CHANGE before SetWindowTextW returns, so the flag need only be up
  // during the call.
  settingText_ = true;
  SetWindowTextW(box_, Widen(text).c_str());
  settingText_ = false;
}

void ClipSearchCommands::EmptyFilterBox() {
  KillTimer(host_.MainWindow(), kFilterTimer);
  // Unlike ClearFilter, this doesn't refill the list: the callers have put, or will put, their own
  // rows there.
  filtered_ = false;
  if (!ui::WindowText(box_).empty()) SetBoxText("");
}

void ClipSearchCommands::FilterTextChanged() {
  if (settingText_) return;
  // Setting a timer with the same window and id replaces the running one, so each change starts
  // the pause anew.
  SetTimer(host_.MainWindow(), kFilterTimer, kTypingPauseMs, nullptr);
}

void ClipSearchCommands::ApplyFilter() {
  // A window timer repeats until it is killed.
  KillTimer(host_.MainWindow(), kFilterTimer);
  const std::string text = ui::WindowText(box_);
  if (text.empty()) {
    if (filtered_) list_.FillClipList();
    return;
  }
  if (!filtered_) host_.CatchUpSearchIndex();  // the box's first text
  ui::WaitCursor wait;
  // One more than is shown tells whether the list is cut.
  std::vector<store::ClipRecord> clips = FilterClips(db_, text, kFilterLimit + 1);
  // With the limit of 500, 501 clips are asked for: 501 back means cut to 500, exactly 500 back
  // means the list is whole.
  const bool cut = clips.size() > kFilterLimit;
  if (cut) clips.resize(kFilterLimit);
  std::vector<ClipRow> rows;
  rows.reserve(clips.size());
  for (const store::ClipRecord& clip : clips)
    rows.push_back(MakeClipRow(clip, locale_.StoredDateSettings(), locale_));
  list_.ShowFoundClips(std::move(rows), FilterStatus(text, clips.size(), cut), std::nullopt);
  filtered_ = true;
}

void ClipSearchCommands::ClearFilter() {
  KillTimer(host_.MainWindow(), kFilterTimer);
  SetBoxText("");
  // SetBoxText hides its change from FilterTextChanged, so no timer will bring the category's rows
  // back; it is done here.
  if (filtered_) list_.FillClipList();
}

void ClipSearchCommands::GoToList() {
  ApplyFilter();  // what is typed, even before the pause
  SetFocus(list_.List().Handle());
  list_.SelectFirstAndShow();
}

LRESULT CALLBACK ClipSearchCommands::BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                             UINT_PTR, DWORD_PTR refData) {
  auto* self = reinterpret_cast<ClipSearchCommands*>(refData);
  if (msg == WM_NCDESTROY) {
    RemoveWindowSubclass(hwnd, &BoxProc, kSubclassId);
    // A null box_ keeps later messages from matching a dead window.
    self->box_ = nullptr;
    return DefSubclassProc(hwnd, msg, wParam, lParam);
  }
  try {
    if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) {
      self->ClearFilter();
      return 0;
    }
    if (msg == WM_KEYDOWN && (wParam == VK_DOWN || wParam == VK_RETURN)) {
      self->GoToList();
      return 0;
    }
    // Their characters would only beep in a one-line box.
    if (msg == WM_CHAR && (wParam == VK_ESCAPE || wParam == VK_RETURN)) return 0;
  } catch (...) {
    // An exception must not leave a window procedure into the system code that called it.
    ui::HandleCurrentException(GetParent(hwnd));
    return 0;
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

bool ClipSearchCommands::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Menu and accelerator commands carry a zero lParam, which would equal box_ once that is null;
  // hence the extra test.
  if (msg == WM_COMMAND && reinterpret_cast<HWND>(lParam) == box_ && box_ &&
      HIWORD(wParam) == EN_CHANGE) {
    FilterTextChanged();
    result = 0;
    return true;
  }
  if (msg == WM_TIMER && wParam == kFilterTimer) {
    ApplyFilter();
    result = 0;
    return true;
  }
  return false;
}

}  // namespace browse::win
