// The search text index under the Windows build of SQLite (compiled with
// FTS5): kept in step by every clip write, all or nothing with it, and
// caught up in the background for a store made without it.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app_win_fixtures.h"
#include "browse/clip_search.h"
#include "browse/win/search_index_updater.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "store/search_index.h"
#include "ui/status_panel.h"
#include "ui/window.h"

namespace {

using Ids = std::vector<std::int64_t>;

Ids IdsOf(const std::vector<store::ClipRecord>& clips) {
  Ids ids;
  for (const store::ClipRecord& clip : clips) ids.push_back(clip.id);
  return ids;
}

std::int64_t AddClip(store::Database& db, std::int64_t category, const std::string& name,
                     const std::string& text) {
  store::NewClip clip;
  clip.categoryId = category;
  clip.name = name;
  clip.type = "Text";
  clip.size = static_cast<std::int64_t>(text.size());
  clip.date = "16/12/2026 09:00:00";
  std::istringstream payload(text);
  return store::InsertClip(db, clip, payload);
}

Ids TextHits(store::Database& db, const std::string& text) {
  return IdsOf(browse::SearchClips(db, {text, browse::SearchField::Text, std::nullopt}));
}

std::int64_t IndexRows(store::Database& db) {
  store::Statement rows = db.Prepare("SELECT COUNT(*) FROM CLIPSEARCH");
  rows.Step();
  return rows.ColumnInt64(0);
}

class SearchIndexStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(folder.Sub("stashling.db3"));
    store::CreateTables(db);
    db.SetSearchIndexCurrent(true);  // the index answers: what it holds shows
  }
  win_test::TempFolder folder;
  store::Database db;
};

TEST_F(SearchIndexStoreTest, EveryClipWriteKeepsTheIndexInStep) {
  const std::int64_t a = AddClip(db, 1, "Monthly REPORT", "first draft");
  const std::int64_t b = AddClip(db, 2, "notes", "second draft");
  EXPECT_EQ(TextHits(db, "draft"), (Ids{a, b}));

  store::ReplacePayload(db, a, store::Bytes{'a', 'p', 'p', 'e', 'n', 'd', 'e', 'd'});  // append
  EXPECT_EQ(TextHits(db, "append"), Ids{a});
  EXPECT_EQ(TextHits(db, "first"), Ids{});
  store::WriteBackClip(db, b, store::Bytes{'e', 'd', 'i', 't', 'e', 'd'}, "Text");  // edit
  EXPECT_EQ(TextHits(db, "edited"), Ids{b});

  store::ClipPropertiesUpdate rename;
  rename.name = "Weekly summary";
  store::UpdateClipProperties(db, a, rename);
  EXPECT_EQ(IdsOf(browse::SearchClips(db, {"summary", browse::SearchField::Name, {}})), Ids{a});
  EXPECT_EQ(IdsOf(browse::SearchClips(db, {"report", browse::SearchField::Name, {}})), Ids{});
  EXPECT_EQ(store::CountStaleIndexedClips(db), 0);

  store::DeleteClipsForGood(db, {a});
  store::DeleteCategoriesWithClips(db, {2});
  // Their rows go later; no search sees them meanwhile.
  EXPECT_EQ(TextHits(db, "ed"), Ids{});
  EXPECT_EQ(IndexRows(db), 2);
  EXPECT_EQ(store::RemoveWaitingIndexRows(db, 100), 2u);
  EXPECT_EQ(IndexRows(db), 0);
}

TEST_F(SearchIndexStoreTest, AFailedIndexWriteUndoesTheClipsWrite) {
  const std::int64_t kept = AddClip(db, 1, "kept", "fine");
  // An index that refuses one text stands for any failure of its write,
  // which comes after the clip's own rows are written.
  db.ExecSQL("DROP TABLE CLIPSEARCH");
  db.ExecSQL("CREATE TABLE CLIPSEARCH (Name, Date, Size, Text CHECK (Text <> 'refused'))");
  EXPECT_THROW(AddClip(db, 1, "lost", "refused"), store::StoreError);
  EXPECT_THROW(store::WriteBackClip(db, kept, store::Bytes{'r', 'e', 'f', 'u', 's', 'e', 'd'},
                                    "Text"),
               store::StoreError);
  std::vector<std::string> names;
  store::ReadClipsOfScope(db, std::nullopt,
                          [&](const store::ClipRecord& clip) { names.push_back(clip.name); });
  EXPECT_EQ(names, std::vector<std::string>{"kept"});
  EXPECT_EQ(store::ReadPayload(db, kept), (store::Bytes{'f', 'i', 'n', 'e'}));
}

// A window that hands its messages to the updater first, as the main
// window does, with a status bar whose third panel shows the progress.
class Owner : public ui::Window {
 public:
  explicit Owner(store::Database& db) {
    Create(L"StashlingSearchIndexTest", 0, WS_OVERLAPPEDWINDOW, L"", 0, 0, 600, 100, nullptr,
           nullptr);
    bar = ui::CreateChild(STATUSCLASSNAMEW, L"", WS_VISIBLE, 0, Handle(), 1);
    const int parts[3] = {100, 200, -1};
    SendMessageW(bar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
    panel.Attach(bar);
    panel.Show("Clips: 700");
    updater = std::make_unique<browse::win::SearchIndexUpdater>(Handle(), db, panel);
  }
  std::wstring Shown() const {
    wchar_t text[200] = L"";
    SendMessageW(bar, SB_GETTEXTW, 2, reinterpret_cast<LPARAM>(text));
    return text;
  }
  HWND bar = nullptr;
  ui::StatusPanel panel{2};
  std::unique_ptr<browse::win::SearchIndexUpdater> updater;

 protected:
  bool HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) override {
    if (!updater || !updater->HandleMessage(msg)) return false;
    result = 0;
    return true;
  }
};

// Runs the message loop until done() holds or 20 s pass, calling each() on
// every turn.
bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& each = {}) {
  const DWORD start = GetTickCount();
  while (!done()) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      if (each) each();
    }
    if (GetTickCount() - start > 20000) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

class SearchIndexUpdaterTest : public ::testing::Test {
 protected:
  // A store of `clips` clips, every 7th holding "needle", made by a version
  // without the index.
  void SetUp() override {
    db.Open(folder.Sub("stashling.db3"));
    store::CreateTables(db);
    store::Savepoint all(db);
    for (int i = 0; i < kClips; ++i) {
      const std::int64_t id =
          AddClip(db, 1 + i % 2, "clip " + std::to_string(i), i % 7 ? "hay" : "a needle here");
      if (i % 7 == 0) needles.push_back(id);
    }
    all.Commit();
    db.ExecSQL("DROP TABLE CLIPSEARCH");
    store::CreateTables(db);
  }

  static constexpr int kClips = 700;
  win_test::TempFolder folder;
  store::Database db;
  Ids needles;
};

TEST_F(SearchIndexUpdaterTest, CatchesUpAStoreMadeWithoutTheIndex) {
  Owner owner(db);
  ASSERT_FALSE(db.SearchIndexCurrent());
  owner.updater->StartIfNeeded();
  EXPECT_TRUE(owner.updater->Running());
  // Meanwhile searches read the clips, and find the same.
  EXPECT_EQ(TextHits(db, "NEEDLE"), needles);

  std::set<std::wstring> shown;
  ASSERT_TRUE(PumpUntil([&] { return !owner.updater->Running(); },
                        [&] { shown.insert(owner.Shown()); }));
  EXPECT_TRUE(db.SearchIndexCurrent());
  EXPECT_EQ(store::CountStaleIndexedClips(db), 0);
  EXPECT_EQ(TextHits(db, "NEEDLE"), needles);
  EXPECT_TRUE(shown.count(L"Indexing clips 300 of 700")) << "progress in the third panel";
  EXPECT_TRUE(shown.count(L"Indexing clips 600 of 700"));
  EXPECT_EQ(owner.Shown(), L"Clips: 700") << "the panel's own text comes back";

  // Once current, nothing more to do this session.
  owner.updater->StartIfNeeded();
  EXPECT_FALSE(owner.updater->Running());
}

TEST_F(SearchIndexUpdaterTest, StopsWhenAskedAndGoesOnLater) {
  Owner owner(db);
  owner.updater->StartIfNeeded();
  owner.updater->Stop();
  EXPECT_FALSE(owner.updater->Running());
  EXPECT_FALSE(db.SearchIndexCurrent());
  EXPECT_EQ(owner.Shown(), L"Clips: 700");

  owner.updater->StartIfNeeded();
  ASSERT_TRUE(PumpUntil([&] { return !owner.updater->Running(); }));
  EXPECT_TRUE(db.SearchIndexCurrent());
  EXPECT_EQ(store::CountStaleIndexedClips(db), 0);
}

}  // namespace
