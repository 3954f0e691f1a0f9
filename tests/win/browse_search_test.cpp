// Finding clips from the main window: the Find dialog driven through its
// controls from a timer in its own modal loop, and the filter box above the
// clip list typed into, over a real store and a real list view.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app_win_fixtures.h"
#include "dialog_steps.h"
#include "browse/win/clip_list_commands.h"
#include "browse/win/clip_list_view.h"
#include "browse/win/clip_search_commands.h"
#include "browse/win/frm_find.h"
#include "message_loop.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "store/settings.h"
#include "text/rtf.h"
#include "text/win/wide.h"
#include "ui/command_table.h"
#include "ui/dialogs.h"
#include "ui/edit_keys.h"
#include "ui/status_panel.h"
#include "ui/window.h"

namespace {

using browse::win::TfrmFind;
using Id = TfrmFind::Id;

// A missing control answers 0, the same as unchecked, so a wrong id reads as false and not as an
// error.
bool Checked(HWND dialog, int id) {
  return SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}
// The click is sent, not posted, so the dialog has handled it by the time this returns.
void Click(HWND dialog, int id) { SendDlgItemMessageW(dialog, id, BM_CLICK, 0, 0); }
void Type(HWND dialog, const std::string& text) {
  SetDlgItemTextW(dialog, Id::txtFind, Widen(text).c_str());
}
// The steps of one search: the text, the field's and the scope's buttons, Find Now.
std::function<void(HWND)> Search(const std::string& text, int field, int scope) {
  // Captures by copy, because the steps run later inside the dialog's modal loop, when the
  // arguments of this call are gone. Find Now comes last, as it searches with whatever the
  // controls hold at that moment.
  return [=](HWND dialog) {
    Type(dialog, text);
    Click(dialog, field);
    Click(dialog, scope);
    Click(dialog, IDOK);
  };
}

// The main window around the list: its host interfaces, answered by the test.
class Host : public ui::Window, public browse::win::ClipListHost, public browse::win::SearchHost {
 public:
  // Shown and brought to the front at once, since tests move the focus to child controls and
  // compare it with GetFocus.
  Host() {
    Create(L"StashlingSearchTestHost", 0, WS_OVERLAPPEDWINDOW, L"Host", 40, 40, 700, 400, nullptr,
           nullptr);
    ShowWindow(Handle(), SW_SHOW);
    SetForegroundWindow(Handle());
  }

  HWND MainWindow() const override { return Handle(); }
  // Empty stands for no category selected; the commands then fall back on DefaultCategoryId.
  std::optional<std::int64_t> FocusedCategory() const override { return focused; }
  std::int64_t TrashId() const override { return trash; }
  std::int64_t DefaultCategoryId() const override { return defaultId; }
  bool RulesEnabled() const override { return false; }
  std::string CategoryName(std::int64_t id) override { return "Category " + std::to_string(id); }
  std::optional<std::int64_t> UpdateClipDrag(POINT, std::optional<std::int64_t>) override {
    return std::nullopt;
  }
  void EndClipDrag() override {}
  // This and the other counters let a test check how often the commands called the host, not just
  // that they did.
  void ShowSelectedClip() override { ++clipsShown; }
  void FollowSelection() override {}
  void ClearViewer() override {}
  void ClipsDeleted() override {}
  void CopyClip() override {}
  void ShowListMenu(POINT) override {}
  void ClipNotesChanged(std::int64_t) override {}
  std::vector<std::string> RegisterClipHotKeys() override { return {}; }
  void OpenURL(const std::string&, bool) override {}
  bool BrowserBusy() const override { return false; }
  // Keeps each change in order, so a test can tell one on-and-off pair from repeated or unbalanced
  // calls.
  void SetWindowBusy(bool busy) override { busyChanges.push_back(busy); }
  void ShowCommentsTab() override { ++commentsTabShown; }
  void CatchUpSearchIndex() override { ++indexCatchUps; }

  // Filled by the fixture once the command objects exist, as the host has to be made before them.
  std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> messages;
  std::optional<std::int64_t> focused;
  std::int64_t trash = 0;
  std::int64_t defaultId = 0;
  int clipsShown = 0;
  int commentsTabShown = 0;
  int indexCatchUps = 0;
  std::vector<bool> busyChanges;

 protected:
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    // Until the fixture has set the function, the first test answers false and the message counts
    // as not handled.
    return messages && messages(msg, wParam, lParam, result);
  }
};

class SearchTest : public ::testing::Test {
 protected:
  // Builds the window's parts from the bottom up: store, categories, list control, view, list
  // commands, search commands. Each takes the ones before it, so the order matters. Every test
  // starts with Work focused and no clips.
  void SetUp() override {
    db.Open(folder.Sub("clips.db"));
    store::CreateTables(db);
    work = store::InsertCategory(db, 0, "Work", "");
    other = store::InsertCategory(db, 0, "Other", "");
    host.trash = store::InsertCategory(db, 0, "Trash", "");
    host.defaultId = work;
    host.focused = work;

    // With LVS_OWNERDATA the control stores no rows itself and asks its parent for their text. It
    // is therefore a child of the host, whose messages are passed on to the commands below.
    HWND listControl = ui::CreateChild(WC_LISTVIEWW, L"",
                                       WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA,
                                       0, host.Handle(), 200);
    // A report list shows its rows through columns, so each clip column gets one. A width is
    // enough, since the tests check rows and not headings.
    for (int i = 0; i < browse::kClipColumnCount; ++i) {
      LVCOLUMNW column{};
      column.mask = LVCF_WIDTH;
      column.cx = 80;
      ListView_InsertColumn(listControl, i, &column);
    }
    view = std::make_unique<browse::ClipListView>(listControl);
    list = std::make_unique<browse::win::ClipListCommands>(host, commands, db, settings, status,
                                                           *view);
    search = std::make_unique<browse::win::ClipSearchCommands>(host, commands, db, status, *list,
                                                               host.Handle(), 201);
    // Set only now, as it dereferences both command objects. The list commands see each message
    // first, and the search commands get just what those leave unhandled.
    host.messages = [this](UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
      return list->HandleMessage(msg, wParam, lParam, result) ||
             search->HandleMessage(msg, wParam, lParam, result);
    };
    // Answers message boxes with OK in place of a user and notes their text, so that tests can
    // check what was said without a box waiting for a click.
    ui::SetDialogResponder([this](const ui::DialogRequest& request) -> std::optional<int> {
      messages.push_back(request.text);
      return IDOK;
    });
  }
  // The responder captures this fixture, so it must be gone before the fixture is.
  void TearDown() override { ui::SetDialogResponder(nullptr); }

  // Stores a clip straight in the database without telling the list. A test has to call
  // ShowCategory, ClipStored or ClipCaptured, or run a search, before the clip can appear there.
  std::int64_t AddClip(std::int64_t category, const std::string& name, const std::string& type,
                       const std::string& payload, const std::string& notes = "") {
    // The size is taken from the payload so that the two agree. All clips share one date, so the
    // order the tests expect among them cannot come from it.
    store::NewClip clip{category, name, static_cast<std::int64_t>(payload.size()),
                        "15/12/2026 10:11:12", "Editor", type, ""};
    std::istringstream stream(payload);
    const std::int64_t id = store::InsertClip(db, clip, stream);
    // Notes are written in a second step, because they need the id that the insert returns.
    if (!notes.empty()) store::SetClipNotes(db, id, notes);
    return id;
  }

  // Runs the Find dialog with the steps, one per tick.
  void Find(std::vector<std::function<void(HWND)>> steps) {
    // Find1Click returns when the dialog has closed, so results can be checked right after this
    // call. A search with hits closes the dialog; one without leaves it open, and a later step
    // must then close it.
    win_test::WithDialogSteps(L"Find", std::move(steps), [this] { search->Find1Click(); });
  }

  // Gives the ids from the top row down, so comparing with it checks the order as well as the
  // content.
  std::vector<std::int64_t> Listed() const {
    std::vector<std::int64_t> ids;
    for (int i = 0; i < view->Count(); ++i) ids.push_back(view->Row(i).id);
    return ids;
  }

  // Types into the filter box as a user would and waits for the list to follow.
  void TypeInFilterBox(const std::string& text) {
    // The filter runs after a pause in typing, from the message loop, so the status read on the
    // next line is still the old one. The wait ends when that text changes: use a filter whose
    // status differs from the current one, as "inv" with 2 items and then "invoice m" with 1.
    SetWindowTextW(search->FilterBox(), Widen(text).c_str());
    const std::string before = status.Text();
    win_test::PumpUntil([&] { return status.Text() != before; });
  }

  // Members are destroyed in reverse order: the search, list and view go before the host, settings
  // and database they were made with, and the database before its folder.
  win_test::TempFolder folder;
  store::Database db;
  store::Settings settings;
  Host host;
  ui::CommandTable commands;
  ui::StatusPanel status{2};
  std::unique_ptr<browse::ClipListView> view;
  std::unique_ptr<browse::win::ClipListCommands> list;
  std::unique_ptr<browse::win::ClipSearchCommands> search;
  std::vector<std::string> messages;
  std::int64_t work = 0;
  std::int64_t other = 0;
};

TEST_F(SearchTest, TextSearchFindsAWordInsideARichTextClipButNeverInAnImage) {
  // The word sits between RTF markup and in another case than the search text, so the hit shows
  // that the plain text is searched without regard to case.
  const std::int64_t rtf = AddClip(
      work, "Minutes", "RTF", text::RtfFromPlainText("The quarterly figures", "Arial", 10));
  // Both the name and the bytes hold the word, so a hit here would mean that a Text search looked
  // at names or inside images.
  AddClip(work, "quarterly chart", "Bitmap", "BM quarterly");
  AddClip(work, "Shopping", "Text", "milk, eggs");
  AddClip(other, "Elsewhere", "Text", "quarterly too, in another category");
  list->ShowCategory(work);
  // Selects a row beforehand, so that the check for no selection below shows the hits did not
  // inherit it.
  view->SelectFocusAndShow(0);

  bool openedOnText = false, openedOnCurrent = false;
  // Reads the preset buttons in a step of its own, before Search clicks them. The results go to
  // outer variables because the controls are gone once the dialog closes.
  Find({[&](HWND dialog) {
          openedOnText = Checked(dialog, Id::rbText);
          openedOnCurrent = Checked(dialog, Id::rbCurrentCategory);
          EXPECT_EQ(GetFocus(), GetDlgItem(dialog, Id::txtFind));
        },
        Search("QUARTERLY", Id::rbText, Id::rbCurrentCategory)});

  EXPECT_TRUE(openedOnText);
  EXPECT_TRUE(openedOnCurrent);
  EXPECT_EQ(Listed(), std::vector<std::int64_t>{rtf});
  EXPECT_TRUE(view->Row(0).searchHit);
  EXPECT_EQ(view->SelectedCount(), 0);
  // The trailing blanks belong to the text: eight after search results, five after a category or a
  // filter.
  EXPECT_EQ(status.Text(), "Search Results - 1 items        ");
  // Exactly one pair: busy while the search runs, then released.
  EXPECT_EQ(host.busyChanges, (std::vector<bool>{true, false}));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(host.commentsTabShown, 0);
  EXPECT_EQ(host.indexCatchUps, 1);  // asked as the dialog opened
}

TEST_F(SearchTest, NameSearchOverAllCategoriesAndCurrentCategoryWithoutSelection) {
  const std::int64_t monthly = AddClip(work, "Monthly REPORT", "Text", "a");
  const std::int64_t old = AddClip(other, "old report", "Text", "b");
  const std::int64_t percent = AddClip(other, "500 items", "Text", "c");
  // Holds the word in its text alone, so a Name search must pass it by.
  AddClip(work, "Letter", "Text", "report in the text only");
  list->ShowCategory(work);

  Find({Search("report", Id::rbName, Id::rbAllCategories)});
  EXPECT_EQ(Listed(), (std::vector<std::int64_t>{monthly, old}));  // oldest first

  // No category selected: the current one is the default category.
  host.focused.reset();
  host.defaultId = other;
  // The percent sign works as a wildcard: "50%" finds "500 items", which has no such sign in its
  // name.
  Find({Search("50%", Id::rbName, Id::rbCurrentCategory)});
  EXPECT_EQ(Listed(), std::vector<std::int64_t>{percent});
}

TEST_F(SearchTest, NoHitSaysSoAndKeepsTheDialogOpenForAnotherTry) {
  const std::int64_t noted = AddClip(work, "Call", "Text", "phone", "ring back on Tuesday");
  // Has the word in its text but no notes, so the Comments search for it must not list this clip.
  AddClip(work, "Plain", "Text", "tuesday in the text");
  list->ShowCategory(work);

  bool stillOpen = false;
  Find({Search("friday", Id::rbComments, Id::rbCurrentCategory),
        [&](HWND dialog) {
          stillOpen = IsWindowVisible(dialog) != FALSE;
          // A search without hits empties the list and does not leave the category's clips
          // standing.
          EXPECT_TRUE(Listed().empty());
          EXPECT_EQ(status.Text(), "Search Results - 0 items        ");
        },
        Search("TUESDAY", Id::rbComments, Id::rbCurrentCategory)});

  EXPECT_TRUE(stillOpen);
  // One message for two searches: "friday" found nothing, "TUESDAY" found a clip and said nothing.
  EXPECT_EQ(messages, std::vector<std::string>{"No details match your criteria."});
  EXPECT_EQ(Listed(), std::vector<std::int64_t>{noted});
  EXPECT_EQ(host.commentsTabShown, 1);  // a Comments search that found something
  // An empty text search finds nothing either.
  messages.clear();
  // Having found nothing, the dialog stays open, so the second step has to cancel it.
  Find({Search("", Id::rbText, Id::rbAllCategories), [](HWND dialog) { Click(dialog, IDCANCEL); }});
  EXPECT_EQ(messages, std::vector<std::string>{"No details match your criteria."});
}

TEST_F(SearchTest, HitsStayUntilACategoryIsChosenAndNewClipsDoNotJoinThem) {
  const std::int64_t first = AddClip(work, "alpha one", "Text", "x");
  AddClip(work, "beta", "Text", "y");
  list->ShowCategory(work);
  // Leaves text in the filter box first, so that the check for an empty box after the search means
  // something.
  TypeInFilterBox("beta");
  Find({Search("alpha", Id::rbName, Id::rbCurrentCategory)});
  ASSERT_EQ(Listed(), std::vector<std::int64_t>{first});
  EXPECT_EQ(ui::WindowText(search->FilterBox()), "");  // the hits are the search's

  // A copy stored meanwhile goes to its category, not among the hits.
  const std::int64_t stored = AddClip(work, "gamma", "Text", "z");
  list->ClipStored(work, *store::ReadClip(db, stored), true);
  EXPECT_EQ(Listed(), std::vector<std::int64_t>{first});

  list->ShowCategory(work);
  // alpha, beta and gamma: the clip kept out of the hits was in the store all along and appears
  // with its category.
  EXPECT_EQ(Listed().size(), 3u);
  EXPECT_EQ(status.Text(), "Category " + std::to_string(work) + " - 3 items     ");
}

TEST_F(SearchTest, CapturedClipsSoonAfterAShowingAreListedTogetherAndTheNewestShownOnce) {
  list->ShowCategory(work);
  using Commands = browse::win::ClipListCommands;
  // Stores the clip before announcing it, because the list is handed the record as read back from
  // the store.
  auto captured = [&](std::int64_t category, const std::string& name) {
    const std::int64_t id = AddClip(category, name, "Text", "x");
    list->ClipCaptured(category, *store::ReadClip(db, id), true);
    return id;
  };
  // The first after a quiet while is listed and shown at once.
  const int shownBefore = host.clipsShown;
  // Taken before the first clip is shown, so the time measured from here is never less than the
  // time since that showing.
  const DWORD start = GetTickCount();
  const std::int64_t a = captured(work, "a");
  EXPECT_EQ(Listed(), std::vector<std::int64_t>{a});
  EXPECT_EQ(host.clipsShown, shownBefore + 1);

  // Those right after wait for the interval, then come in one go, in the
  // order stored, the newest selected and shown once; another category's
  // clip is not listed.
  const std::int64_t b = captured(work, "b");
  captured(other, "elsewhere");
  const std::int64_t c = captured(work, "c");
  // On a slow machine the interval may have run out by now, so the waiting is checked only while
  // it surely has not.
  if (GetTickCount() - start < Commands::kStoredShowIntervalMs) {
    EXPECT_EQ(Listed(), std::vector<std::int64_t>{a});
    EXPECT_EQ(host.clipsShown, shownBefore + 1);
  }
  // Three and not four, as "elsewhere" belongs to another category and is never listed here.
  ASSERT_TRUE(win_test::PumpUntil([&] { return view->Count() == 3; }));
  EXPECT_EQ(Listed(), (std::vector<std::int64_t>{c, b, a}));
  EXPECT_EQ(view->SelectedIndexes(), std::vector<int>{0});
  // One showing for a and a single one for b and c together.
  EXPECT_EQ(host.clipsShown, shownBefore + 2);
  EXPECT_EQ(status.Text(), "Category " + std::to_string(work) + " - 3 items     ");

  // A clip of the user's own, stored at once, goes above the captured ones
  // that wait.
  const std::int64_t d = captured(work, "d");
  const std::int64_t own = AddClip(work, "own", "Text", "y");
  list->ClipStored(work, *store::ReadClip(db, own), true);
  // The waiting d is listed along with own and lands just below it, so the list still runs from
  // newest to oldest.
  EXPECT_EQ(Listed(), (std::vector<std::int64_t>{own, d, c, b, a}));

  // A category listed anew reads the waiting clips from the store: once.
  const std::int64_t e = captured(work, "e");
  list->ShowCategory(work);
  const DWORD listed = GetTickCount();  // the interval passes
  // Keeps the loop running for two intervals, so that a showing still due for e would have
  // happened and listed it a second time.
  win_test::PumpUntil([&] { return GetTickCount() - listed > 2 * Commands::kStoredShowIntervalMs; });
  EXPECT_EQ(Listed(), (std::vector<std::int64_t>{e, own, d, c, b, a}));
}

TEST_F(SearchTest, DeletingAHitFromAllCategoriesTreatsItAsItsOwnCategoryWould) {
  const std::int64_t inTrash = AddClip(host.trash, "note binned", "Text", "x");
  const std::int64_t inWork = AddClip(work, "note kept", "Text", "y");
  // Trash is the focused category while the hits come from two, so a deletion that went by the
  // focus would remove both clips for good.
  host.focused = host.trash;
  list->ShowCategory(host.trash);
  Find({Search("note", Id::rbName, Id::rbAllCategories)});
  ASSERT_EQ(Listed(), (std::vector<std::int64_t>{inTrash, inWork}));

  view->SelectAll();
  list->popDetDelClick();
  EXPECT_FALSE(store::ReadClip(db, inTrash).has_value());  // from Trash: for good
  const auto moved = store::ReadClipDetails(db, inWork);
  ASSERT_TRUE(moved.has_value());  // from Work: to Trash, though Trash is the tree's choice
  EXPECT_EQ(moved->categoryId, host.trash);
}

TEST_F(SearchTest, TheFilterBoxNarrowsWhileTypingAndEscGivesTheCategoryBack) {
  const std::int64_t invoiceWork = AddClip(work, "Invoice March", "Text", "total 120");
  // Matches "inv" through its text, not its name, and lies outside the focused category: the
  // filter covers names, texts and all three categories.
  const std::int64_t invoiceOther =
      AddClip(other, "Letter", "RTF", text::RtfFromPlainText("see the INVOICE", "Arial", 10));
  AddClip(work, "Groceries", "Text", "bread");
  list->ShowCategory(work);
  ASSERT_EQ(Listed().size(), 2u);

  TypeInFilterBox("inv");
  EXPECT_EQ(Listed(), (std::vector<std::int64_t>{invoiceOther, invoiceWork}));  // newest first
  EXPECT_EQ(status.Text(), "Filter \"inv\" - 2 items     ");
  // Only "Invoice March" goes on with " m" after the word; in the letter it ends the text.
  TypeInFilterBox("invoice m");
  EXPECT_EQ(Listed(), std::vector<std::int64_t>{invoiceWork});
  // Two filters were typed but the index was asked for once, not at every change.
  EXPECT_EQ(host.indexCatchUps, 1);

  // Esc empties the box and lists the category again.
  SendMessageW(search->FilterBox(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(ui::WindowText(search->FilterBox()), "");
  EXPECT_EQ(Listed().size(), 2u);
  EXPECT_EQ(status.Text(), "Category " + std::to_string(work) + " - 2 items     ");

  // Choosing a category empties the box too.
  TypeInFilterBox("letter");
  EXPECT_EQ(Listed(), std::vector<std::int64_t>{invoiceOther});
  host.focused = other;  // the tree's new choice
  list->ShowCategory(other);
  EXPECT_EQ(ui::WindowText(search->FilterBox()), "");
  EXPECT_EQ(Listed(), std::vector<std::int64_t>{invoiceOther});
  // The same single clip was listed as a hit before, so the rows alone would not show that the
  // filter has ended.
  EXPECT_FALSE(list->ShowingFoundClips());
}

TEST_F(SearchTest, DownInTheFilterBoxShowsTheFirstHit) {
  AddClip(work, "older match", "Text", "x");
  const std::int64_t newest = AddClip(other, "newer match", "Text", "y");
  list->ShowCategory(work);
  SetFocus(search->FilterBox());
  SetWindowTextW(search->FilterBox(), L"match");
  // Before the typing pause has run the filter.
  SendMessageW(search->FilterBox(), WM_KEYDOWN, VK_DOWN, 0);
  // The key runs the pending filter at once, then selects the top row, moves the focus to the list
  // and shows the clip, all before it returns.
  ASSERT_EQ(view->SelectedIndex(), 0);
  EXPECT_EQ(view->Row(0).id, newest);
  EXPECT_EQ(GetFocus(), view->Handle());
  EXPECT_EQ(host.clipsShown, 1);
}

TEST_F(SearchTest, TheFilterBoxKeepsItsEditingKeysFromTheWindowsShortcuts) {
  SetFocus(search->FilterBox());
  using Route = ui::EditingKeyRoute;
  // Done and ToControl mark keys that stay with the box; NotEditing leaves a key to the window's
  // shortcuts. Ctrl+E, Ctrl+F and F5 are such keys even while the box has the focus.
  const struct {
    WPARAM key;
    bool ctrl;
    Route route;
  } cases[] = {
      {'A', true, Route::Done},        {'V', true, Route::Done},
      {VK_DELETE, false, Route::ToControl},
      {'E', true, Route::NotEditing},  {'F', true, Route::NotEditing},
      {VK_F5, false, Route::NotEditing},
  };
  BYTE keys[256] = {};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    GetKeyboardState(keys);
    // The message carries no Ctrl state, so it is set in the thread's key table, where the high
    // bit, 0x80, means held down.
    keys[VK_CONTROL] = c.ctrl ? 0x80 : 0;
    SetKeyboardState(keys);
    MSG msg{};
    msg.hwnd = search->FilterBox();
    msg.message = WM_KEYDOWN;
    msg.wParam = c.key;
    EXPECT_EQ(ui::RouteEditingKey(msg), c.route);
    // The same key and Ctrl state, now aimed at the list: the route depends on the window the
    // message is for.
    msg.hwnd = view->Handle();
    EXPECT_EQ(ui::RouteEditingKey(msg), Route::NotEditing) << "the list keeps its shortcuts";
  }
  // The key table outlives this test, so Ctrl is left released whatever the last case held.
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
}

}  // namespace
