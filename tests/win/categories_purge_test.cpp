// Purge and Trash on the Windows side: the Category Properties dialog driven
// through its controls from a timer in its own modal loop, Empty Trash with
// its question and enabled state, and the purge at start, whose deletes are
// left to the store writer.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app_win_fixtures.h"
#include "dialog_steps.h"
#include "browse/win/clip_list_commands.h"
#include "categories/win/category_commands.h"
#include "categories/win/frm_cat_props.h"
#include "categories/win/purge_commands.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "store/options.h"
#include "text/win/wide.h"
#include "ui/command_table.h"
#include "ui/dialogs.h"

namespace {

using Form = categories::win::TfrmCatProps;
using categories::win::PurgeCommands;

// Runs `open`, which opens Category Properties, with the steps run on it.
void WithSteps(std::vector<std::function<void(HWND)>> steps, const std::function<void()>& open) {
  win_test::WithDialogSteps(L"Category Properties", std::move(steps), open);
}

// Gives back what the dialog's Execute returned: the rule as stored text after OK, std::nullopt
// after Cancel. The result is filled inside the callback, so it is complete only once WithSteps
// has come back from the modal dialog.
std::optional<std::string> RunDialog(const std::string& opts,
                                     std::vector<std::function<void(HWND)>> steps) {
  std::optional<std::string> result;
  WithSteps(std::move(steps), [&] { result = Form::Execute(nullptr, opts); });
  return result;
}

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
// SendMessageW returns only after the button and the dialog have handled the click, so a State()
// read straight afterwards already shows what the click changed.
void Click(HWND dialog, int id) { SendMessageW(Item(dialog, id), BM_CLICK, 0, 0); }
std::string Text(HWND dialog, int id) {
  // Holds 63 characters and the terminator, ample for the five-digit edits; a longer text would be
  // cut short. It starts zeroed, so an item without text reads as an empty string.
  wchar_t buffer[64] = {};
  GetWindowTextW(Item(dialog, id), buffer, 64);
  return Narrow(buffer);
}
// Each character as a key press would deliver it.
void Type(HWND dialog, int id, const std::string& keys) {
  // Setting the text replaces the stored number without a key press; only the characters after it
  // go through the edit's own handling of WM_CHAR. With no keys the box is simply left empty. Keys
  // should be ASCII, as each char is widened directly to the message's character code.
  SetWindowTextW(Item(dialog, id), L"");
  for (char c : keys) SendMessageW(Item(dialog, id), WM_CHAR, static_cast<WPARAM>(c), 0);
}

// The boxes, and each edit's text and whether it is enabled, in one line:
// "never days[30]* latest[]" (checked boxes by name, a * after an enabled edit).
std::string State(HWND d) {
  auto checked = [d](int id) {
    return SendMessageW(Item(d, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
  };
  auto edit = [d](int id) {
    return "[" + Text(d, id) + "]" + (IsWindowEnabled(Item(d, id)) ? "*" : "");
  };
  // An unchecked box prints a dash where its name would be, and its edit is printed all the same.
  // For D00045 the pieces are "- ", "days", "[45]*", a space, "-" and "[]", which gives "-
  // days[45]* -[]".
  return std::string(checked(Form::chkNever) ? "never " : "- ") +
         (checked(Form::chkDays) ? "days" : "-") + edit(Form::txtDays) + " " +
         (checked(Form::chkLatest) ? "latest" : "-") + edit(Form::txtLatest);
}

// Stored numbers are padded to five digits but shown without the zeros, so 00045 reads 45, and
// 00000 reads 0 and not an empty box. Only the edit of the chosen rule is enabled. Each case ends
// with Cancel, which closes the modal loop and must give no result.
TEST(CategoryPropsDialog, OpensOnTheStoredRule) {
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"N00000", "never -[] -[]"},
      {"D00045", "- days[45]* -[]"},
      {"D00000", "- days[0]* -[]"},
      {"L00100", "- -[] latest[100]*"},
      {"Dxx", "never -[] -[]"},  // options that do not read are "never"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(RunDialog(c.stored, {[&](HWND d) {
                EXPECT_EQ(State(d), c.shown);
                Click(d, IDCANCEL);
              }}),
              std::nullopt);
  }
}

// Each case starts from a stored rule, runs its steps, then checks the boxes and the text that OK
// returns. Three results are easy to miss: unchecking the only checked box leaves its number in an
// enabled edit but gives N00000, an empty days box gives D00000, and "1a2-3 4567" loses its
// non-digits and stops after five, giving 12345.
TEST(CategoryPropsDialog, TheBoxesAreOneOfThreeAndOkStoresWhatWasChosen) {
  using Step = std::function<void(HWND)>;
  const struct {
    const char* what;
    const char* stored;
    std::vector<Step> steps;  // then OK
    const char* shownBeforeOk;
    std::optional<std::string> result;
  } cases[] = {
      {"days with its default", "N00000", {[](HWND d) { Click(d, Form::chkDays); }},
       "- days[30]* -[]", "D00030"},
      {"latest with its default", "D00045", {[](HWND d) { Click(d, Form::chkLatest); }},
       "- -[] latest[100]*", "L00100"},
      {"never empties both", "L00020", {[](HWND d) { Click(d, Form::chkNever); }},
       "never -[] -[]", "N00000"},
      {"unchecking leaves the rest", "L00020", {[](HWND d) { Click(d, Form::chkLatest); }},
       "- -[] -[20]*", "N00000"},
      // The box takes five digits, as many as are stored: what it shows is kept.
      {"digits only, five at most", "D00045",
       {[](HWND d) { Type(d, Form::txtDays, "1a2-3 4567"); }}, "- days[12345]* -[]", "D12345"},
      {"five at most for the latest too", "N00000",
       {[](HWND d) { Click(d, Form::chkLatest); }, [](HWND d) { Type(d, Form::txtLatest, "1234567"); }},
       "- -[] latest[12345]*", "L12345"},
      {"an empty days box", "D00045", {[](HWND d) { Type(d, Form::txtDays, ""); }},
       "- days[]* -[]", "D00000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Step> steps = c.steps;
    // The state is compared inside the dialog, just before OK, because the controls are gone once
    // it closes. The step holds a reference to c, which is good only while this round of the loop
    // lasts; RunDialog finishes within it.
    steps.push_back([&](HWND d) {
      EXPECT_EQ(State(d), c.shownBeforeOk);
      Click(d, IDOK);
    });
    EXPECT_EQ(RunDialog(c.stored, steps), c.result);
  }
}

// A box is changed first, so that an empty result shows the change was dropped and not merely that
// nothing had been chosen.
TEST(CategoryPropsDialog, CancelAfterChangesGivesNothing) {
  EXPECT_EQ(RunDialog("D00045",
                      {[](HWND d) { Click(d, Form::chkLatest); }, [](HWND d) { Click(d, IDCANCEL); }}),
            std::nullopt);
}

// ---- Purge and Trash commands -----------------------------------------------

class FakeHost : public categories::win::PurgeHost {
 public:
  HWND MainWindow() const override { return window; }
  std::optional<std::int64_t> FocusedCategory() const override { return focused; }
  std::int64_t TrashId() const override { return trash; }
  void RefillList() override { calls += "refill "; }
  void ClearViewer() override { calls += "clear "; }
  void ForgetShownClip() override { calls += "forget "; }
  void ShowFirstClip() override { calls += "first "; }
  // Only notes and keeps the job, with the number of clips it is to take. Nothing is deleted until
  // a test calls RunDeletes, which lets the tests look at the state between the request and the
  // delete. The size is read before the job is moved away.
  void DeleteInBackground(categories::win::BackgroundDelete job) override {
    calls += "delete(" + std::to_string(job.going.size()) + ") ";
    deletes.push_back(std::move(job));
  }
  // The deletes asked for, run as the writer would, on `db`; `fail` makes
  // their store's part throw instead.
  void RunDeletes(store::Database& db, bool fail = false) {
    std::vector<categories::win::BackgroundDelete> jobs;
    // The jobs are taken out before any runs, so a delete asked for from within a job goes into
    // the emptied list and waits for the next RunDeletes, without disturbing this loop.
    jobs.swap(deletes);
    for (auto& job : jobs) {
      // With `fail` set the work is not run at all, so the rows stay, and the job learns of the
      // failure through done(false). Otherwise work comes first, because done may read the store
      // again.
      bool ok = !fail;
      if (ok) job.work(db);
      job.done(ok);
    }
  }

  std::vector<categories::win::BackgroundDelete> deletes;
  HWND window = nullptr;
  // Empty means no category has the focus; 0 is the root, which is a different case for Category
  // Properties.
  std::optional<std::int64_t> focused;
  std::int64_t trash = 0;
  // A log of the host's calls in order, each followed by a space. Tests compare the whole string,
  // so an extra, absent or misplaced call fails them; they clear it to look at one stage alone.
  std::string calls;
};

class PurgeCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(folder.Sub("clips.db"));
    store::CreateTables(db);
    // Both categories start with the rule "never", so a purge takes nothing until a test writes
    // another rule.
    host.trash = store::InsertCategory(db, 0, "Trash", "N00000");
    other = store::InsertCategory(db, 0, "Work", "N00000");
    ui::SetDialogResponder([this](const ui::DialogRequest& request) -> std::optional<int> {
      questions.push_back(request.text);
      // The answer is read when the question comes up, so a test can say No and then Yes without
      // setting a new responder.
      return answer;
    });
  }
  // The responder holds a pointer to this fixture and must be dropped before the fixture is
  // destroyed.
  void TearDown() override { ui::SetDialogResponder(nullptr); }

  // The default date is decades older than the clocks used here, so a rule by days takes such a
  // clip unless a test gives it a later date.
  std::int64_t AddClip(std::int64_t category, const std::string& date = "01/01/2000 10:00:00") {
    std::istringstream payload("content");
    return store::InsertClip(db, {category, "clip", 7, date, "", "Text", ""}, payload);
  }
  // Returns the first column of the first row only. It therefore serves for a ROWID too, where the
  // test expects a single row to match.
  std::int64_t Count(const std::string& sql) {
    store::Statement query = db.Prepare(sql);
    query.Step();
    return query.ColumnInt64(0);
  }

  // Members are destroyed in reverse order, so the database goes before the folder its file lies
  // in.
  win_test::TempFolder folder;
  store::Database db;
  FakeHost host;
  ui::CommandTable commands;
  std::int64_t other = 0;
  int answer = IDNO;
  std::vector<std::string> questions;
};

TEST_F(PurgeCommandsTest, EmptyTrashAsksThenTakesTheTrashAndIsDisabled) {
  // Two clips in Trash and one in Work: the delete must name 2 of the 3. They are added before the
  // commands exist, so the command knows of them only after ReadTrashState.
  for (std::int64_t category : {host.trash, other, host.trash}) AddClip(category);
  PurgeCommands purge(host, commands, db);
  EXPECT_FALSE(commands.Enabled(browse::win::cmdEmptyTrash)) << "until the store is read";
  purge.ReadTrashState();
  EXPECT_TRUE(commands.Enabled(browse::win::cmdEmptyTrash));

  host.focused = host.trash;
  answer = IDNO;
  // Run tells whether the command was enabled and ran, not what the user answered: it is true
  // after No as well, and false at the end of this test, when the command is disabled.
  EXPECT_TRUE(commands.Run(browse::win::cmdEmptyTrash));
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "Are you sure you want to permanently remove all items from the trash.");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM CLIPDATA"), 3);
  EXPECT_TRUE(commands.Enabled(browse::win::cmdEmptyTrash));
  EXPECT_EQ(host.calls, "");

  answer = IDYES;
  EXPECT_TRUE(commands.Run(browse::win::cmdEmptyTrash));
  EXPECT_EQ(host.calls, "delete(2) clear refill ") << "Trash was shown, without its clips, at once";
  // The two rows are still in the store here, as the delete has not run. The command is disabled
  // because clips on their way out no longer count as Trash's content.
  EXPECT_FALSE(commands.Enabled(browse::win::cmdEmptyTrash));
  // A clip moved to Trash meanwhile was not there when the user said Yes.
  const std::int64_t movedSince = AddClip(host.trash);
  EXPECT_TRUE(commands.Enabled(browse::win::cmdEmptyTrash)) << "that clip is not going";
  host.calls.clear();
  host.RunDeletes(db);
  // Of the three clips and the one added since, the two named in the job are gone: 3 + 1 - 2 = 2.
  // The job keeps to the clips chosen at the Yes and does not empty whatever Trash holds when it
  // runs.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM CLIPDATA"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM BLOBS"), 2);
  EXPECT_EQ(Count("SELECT ROWID FROM CLIPDATA WHERE CATID=" + std::to_string(host.trash)),
            movedSince);
  EXPECT_EQ(host.calls, "refill ") << "Trash listed again once its clips are gone";
  EXPECT_TRUE(commands.Enabled(browse::win::cmdEmptyTrash)) << "Trash holds that clip";
  store::DeleteClipsForGood(db, {movedSince});
  EXPECT_FALSE(commands.Enabled(browse::win::cmdEmptyTrash));
  EXPECT_FALSE(commands.Run(browse::win::cmdEmptyTrash));
}

TEST_F(PurgeCommandsTest, AnEmptyTrashThatFailsGivesTheClipsBack) {
  AddClip(host.trash);
  PurgeCommands purge(host, commands, db);
  purge.ReadTrashState();
  host.focused = host.trash;
  answer = IDYES;
  commands.Run(browse::win::cmdEmptyTrash);
  // The clip counts as going from the moment of the Yes; the failed delete below must undo that,
  // or the command would stay disabled with a clip still in Trash.
  EXPECT_FALSE(commands.Enabled(browse::win::cmdEmptyTrash));
  host.calls.clear();
  host.RunDeletes(db, /*fail=*/true);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM CLIPDATA"), 1);
  EXPECT_EQ(host.calls, "refill ");
  EXPECT_TRUE(commands.Enabled(browse::win::cmdEmptyTrash)) << "Trash was read again";
}

TEST_F(PurgeCommandsTest, EmptyingTheTrashWhileAnotherCategoryShowsLeavesTheList) {
  AddClip(host.trash);
  PurgeCommands purge(host, commands, db);
  purge.ReadTrashState();
  host.focused = other;
  answer = IDYES;
  commands.Run(browse::win::cmdEmptyTrash);
  host.RunDeletes(db);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM CLIPDATA"), 0);
  // The log covers both the request and its completion: with another category focused, neither
  // clears the viewer nor refills the list.
  EXPECT_EQ(host.calls, "delete(1) ");
  EXPECT_FALSE(commands.Enabled(browse::win::cmdEmptyTrash));

  // The state follows what Trash holds, whichever way clips come and go: a
  // delete moving one there, a drag or the move dialog taking it out.
  const std::int64_t clip = AddClip(other);
  store::MoveClipToCategory(db, clip, host.trash);
  EXPECT_TRUE(commands.Enabled(browse::win::cmdEmptyTrash));
  store::MoveClipToCategory(db, clip, other);
  EXPECT_FALSE(commands.Enabled(browse::win::cmdEmptyTrash));
}

TEST_F(PurgeCommandsTest, CategoryPropertiesWritesTheFocusedCategoryOnOkOnly) {
  PurgeCommands purge(host, commands, db);
  // The enabled state follows the host's focus each time it is asked; nothing has to be told that
  // the focus moved.
  EXPECT_FALSE(commands.Enabled(categories::win::cmdCategoryProperties)) << "nothing focused";
  host.focused = 0;
  EXPECT_FALSE(commands.Enabled(categories::win::cmdCategoryProperties)) << "the root";
  host.focused = other;
  ASSERT_TRUE(commands.Enabled(categories::win::cmdCategoryProperties));

  auto run = [&](std::vector<std::function<void(HWND)>> steps) {
    WithSteps(std::move(steps), [&] { commands.Run(categories::win::cmdCategoryProperties); });
  };
  // Reads the rule back from the store and puts it in its stored text form, so it compares
  // directly with values such as "L00100".
  auto stored = [&](std::int64_t id) {
    return store::FormatPurgeOpts(store::ReadPurgeOpts(db, id));
  };
  run({[](HWND d) { Click(d, Form::chkLatest); }, [](HWND d) { Click(d, IDCANCEL); }});
  EXPECT_EQ(stored(other), "N00000");
  run({[](HWND d) { Click(d, Form::chkLatest); }, [](HWND d) { Click(d, IDOK); }});
  EXPECT_EQ(stored(other), "L00100");
  EXPECT_EQ(stored(host.trash), "N00000");
  // The dialog opens on the rule the run before stored. Unchecking it leaves no box checked, which
  // is written as "never".
  run({[](HWND d) {
         EXPECT_EQ(State(d), "- -[] latest[100]*");
         Click(d, Form::chkLatest);
       },
       [](HWND d) { Click(d, IDOK); }});
  EXPECT_EQ(stored(other), "N00000");
}

// The purge at start plans its clips at once and leaves their delete to the
// store writer, as one change however many; the list is filled again after.
TEST_F(PurgeCommandsTest, APurgeAtStartDeletesInTheBackgroundThenRefillsTheList) {
  const struct {
    const char* what;
    std::size_t old;  // clips the purge takes
  } cases[] = {{"a few", 3}, {"thousands", 2500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one database, so the clips of the case before are removed; the categories
    // stay.
    db.ExecSQL("DELETE FROM CLIPDATA; DELETE FROM BLOBS;");
    {
      // One savepoint around the inserts spares SQLite a commit for each of up to 2500 clips.
      store::Savepoint fill(db);
      for (std::size_t i = 0; i < c.old; ++i) AddClip(other);
      fill.Commit();
    }
    const std::int64_t kept = AddClip(other, "03/08/2099 10:00:00");
    // With the clock below at 9 March 2024, thirty days reach back to early February, so the clips
    // from 2000 go and the one dated 2099 stays.
    store::WritePurgeOpts(db, other, {'D', 30});
    // Just as old as the clips that go, but Trash has the rule "never", so it stays. With the kept
    // clip it makes the 2 in the counts below.
    AddClip(host.trash);
    host.calls.clear();
    ui::CommandTable table;  // one purge's commands a case
    PurgeCommands purge(host, table, db);
    struct Clock : platform::Clock {
      text::DateTime Now() override { return {2024, 3, 9, 8, 0, 0}; }
    } clock;
    purge.PurgeAtStart(clock, {});
    EXPECT_EQ(host.calls, "delete(" + std::to_string(c.old) + ") ");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CLIPDATA"), static_cast<std::int64_t>(c.old) + 2)
        << "nothing deleted on the window's thread";
    ASSERT_EQ(host.deletes.size(), 1u);
    EXPECT_FALSE(host.deletes[0].showFailure) << "a purge at start fails without a word";
    host.calls.clear();
    host.RunDeletes(db);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CLIPDATA"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BLOBS"), 2);
    EXPECT_EQ(Count("SELECT ROWID FROM CLIPDATA WHERE CATID=" + std::to_string(other)), kept);
    // None of these calls may come before the delete is done, and the order counts: the old clip
    // is cleared and forgotten before the list is filled and its first clip shown.
    EXPECT_EQ(host.calls, "clear forget refill first ");
    EXPECT_TRUE(table.Enabled(browse::win::cmdEmptyTrash)) << "Trash was read again";
  }
}

TEST_F(PurgeCommandsTest, APurgeThatTakesNothingAsksForNoDelete) {
  AddClip(other);
  AddClip(host.trash);
  // Work holds one clip and the rule keeps the latest five, so there is nothing to take. The empty
  // log below shows that no job is handed over at all, not even one of no clips, which would read
  // "delete(0) ".
  store::WritePurgeOpts(db, other, {'L', 5});
  PurgeCommands purge(host, commands, db);
  struct Clock : platform::Clock {
    text::DateTime Now() override { return {2024, 3, 9, 8, 0, 0}; }
  } clock;
  purge.PurgeAtStart(clock, {});
  EXPECT_EQ(host.calls, "");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM CLIPDATA"), 2);
}

}  // namespace
