// The Options dialog driven through its controls from a timer inside its own
// message loop, as a user would fill it in, and the store read back.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app_win_fixtures.h"
#include "paste/win/clip_hotkeys.h"
#include "platform/win/run_at_start.h"
#include "store/clip_repository.h"
#include "store/options.h"
#include "store/win/data_protector.h"
#include "store/win/frm_settings.h"
#include "store/win/options_commands.h"
#include "text/win/wide.h"
#include "ui/command_table.h"
#include "ui/dialogs.h"

namespace {

using F = store::win::TfrmSettings;

class FakeHost : public store::win::OptionsHost {
 public:
  FakeHost(store::Database& db, store::Settings& settings) : db_(db), settings_(settings) {}
  HWND MainWindow() const override { return nullptr; }
  std::int64_t DefaultCategoryId() const override { return defaultId; }
  std::int64_t TrashId() const override { return trashId; }
  const std::string& DataFolder() const override { return folder; }
  bool BrowserAvailable() const override { return false; }
  void ReleasePastePickerHotKey() override { ++released; }
  void MoveDataFolder(const std::string& to) override { movedTo = to; }
  bool PastePickerHotKeyRegistered() const override { return pastePickerFree; }
  std::function<void(HWND)> SpellOptions() override { return spellOptions; }
  void ReloadSettings() override {
    store::win::DataProtector protector;
    settings_ = store::LoadSettingValues(db_, protector, false);
    ++reloads;
  }

  std::int64_t defaultId = 0, trashId = 0;
  std::string folder = "C:\\data";
  std::string movedTo;
  int released = 0, reloads = 0;
  bool pastePickerFree = true;
  std::function<void(HWND)> spellOptions;

 private:
  store::Database& db_;
  store::Settings& settings_;
};

// Steps run one per timer tick inside the dialog's own message loop.
struct Script {
  // A failing ASSERT in a step returns from that step alone; the following steps still run on
  // later ticks.
  std::vector<std::function<void(HWND dialog)>> steps;
  std::size_t next = 0;
  int ticks = 0;
  bool timedOut = false;
};
// A timer callback gets no user pointer, so the running script is reached through this global. It
// is null except while Run is active.
Script* gScript = nullptr;

// Stores the first visible window with this exact caption through the pointer in param. Returning
// FALSE ends the enumeration; if nothing matches, the caller's handle stays null. The visibility
// test keeps steps from running before the dialog is on screen.
BOOL CALLBACK MatchDialog(HWND hwnd, LPARAM param) {
  wchar_t caption[64] = {};
  GetWindowTextW(hwnd, caption, 64);
  if (std::wstring(caption) == L"Options" && IsWindowVisible(hwnd)) {
    *reinterpret_cast<HWND*>(param) = hwnd;
    return FALSE;
  }
  return TRUE;
}

// Called from the dialog's modal loop on the same thread, which is why a step may touch controls
// directly and why enumerating the current thread's windows finds the dialog. Ticks that find no
// dialog return without using up a step or counting towards the limit.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (!gScript) return;
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &MatchDialog, reinterpret_cast<LPARAM>(&dialog));
  if (!dialog) return;
  // At 20 ms a tick the limit gives about four seconds of open dialog. A script whose last step
  // leaves the dialog open then fails the test instead of hanging it. EndDialog closes it
  // directly, without going through the Cancel button.
  if (++gScript->ticks > 200) {
    gScript->timedOut = true;
    EndDialog(dialog, IDCANCEL);
    return;
  }
  // The index moves on before the step's body runs. If a step starts a nested message loop, a tick
  // arriving there takes the next step rather than entering the same one again.
  if (gScript->next < gScript->steps.size()) gScript->steps[gScript->next++](dialog);
}

std::string Text(HWND dialog, int id) {
  wchar_t buffer[512] = {};
  GetWindowTextW(GetDlgItem(dialog, id), buffer, 512);
  return Narrow(buffer);
}
void Type(HWND dialog, int id, const std::string& text) {
  SetWindowTextW(GetDlgItem(dialog, id), Widen(text).c_str());
}
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }
bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)); }
// SendMessage returns after the click has been handled, so the effects, including any message box
// answered by the responder, can be checked on the next line.
void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
// Returns void because ASSERT_NE needs that. Selecting by message sends the dialog no
// CBN_SELCHANGE, unlike a choice made by a user.
void Pick(HWND dialog, int id, const std::string& item) {
  HWND combo = GetDlgItem(dialog, id);
  // A start index of -1 searches the whole list from its first item.
  const LRESULT index = SendMessageW(combo, CB_FINDSTRINGEXACT, -1,
                                     reinterpret_cast<LPARAM>(Widen(item).c_str()));
  ASSERT_NE(index, CB_ERR) << item;
  SendMessageW(combo, CB_SETCURSEL, index, 0);
}
// The user clicks a tab.
void OpenPage(HWND dialog, int page) {
  HWND tabs = GetDlgItem(dialog, F::tabPages);
  // Setting the selection from code sends no TCN_SELCHANGE, so the notification is built and sent
  // by hand; without it the dialog would not be told that the page changed. Pages count from 0,
  // the one shown at opening.
  TabCtrl_SetCurSel(tabs, page);
  NMHDR header{tabs, static_cast<UINT_PTR>(F::tabPages), static_cast<UINT>(TCN_SELCHANGE)};
  SendMessageW(dialog, WM_NOTIFY, F::tabPages, reinterpret_cast<LPARAM>(&header));
}

class OptionsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    splash.Delete();  // missing: the splash is on
    db.Open(dir.Sub("stashling.db3"));
    store::CreateTables(db);
    host.defaultId = store::InsertCategory(db, 0, "Default", "N00000");
    // Seeded without padding, while Purge gives the same option as L00007.
    host.trashId = store::InsertCategory(db, 0, "Trash", "L7");
    host.ReloadSettings();
    // The reload just above is part of the setup; clearing the count lets tests count the dialog's
    // reloads alone.
    host.reloads = 0;
  }
  void TearDown() override {
    // The responder captures this fixture, so it must be gone before the fixture is destroyed.
    ui::SetDialogResponder(nullptr);
    // The run-at-start entry lives outside the temporary folder, so it has to be removed
    // explicitly or it would carry over to later tests.
    platform::win::SetRunAtStart(false, "");
  }

  // Opens the dialog from the tray command with the script running in it;
  // message boxes are recorded and answered OK.
  void Run(Script& script) {
    ui::SetDialogResponder([this](const ui::DialogRequest& request) -> std::optional<int> {
      requests.push_back(request);
      // File and folder pickers need a path as well as IDOK. The request is recorded first, so
      // tests can count pickers and messages alike.
      if (request.kind == "open" || request.kind == "folder") {
        *request.answer = request.kind == "open" ? "C:\\sounds\\ding.wav" : "C:\\elsewhere";
        return IDOK;
      }
      return IDOK;
    });
    // Set before the timer starts, since a tick without a script does nothing. The script belongs
    // to the caller, so the pointer is cleared again once the timer is dead.
    gScript = &script;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, &Tick);
    // Blocks until the dialog closes; the whole script runs inside this call.
    commands.Run(store::win::cmdTrayOptions);
    KillTimer(nullptr, timer);
    gScript = nullptr;
    EXPECT_FALSE(script.timedOut);
    // Also catches a dialog that did not open or that closed early, since the remaining steps
    // would then not have run.
    EXPECT_EQ(script.next, script.steps.size());
  }

  std::string Setting(const char* name) { return store::ReadSetting(db, name); }
  // Reads the options through the store's own parser and formatter, so expected values are a
  // letter and five digits: 14 days on the default category gives D00014.
  std::string Purge(std::int64_t id) {
    return store::FormatPurgeOpts(store::ReadPurgeOpts(db, id));
  }

  // Declaration order matters: the host and the commands are built from the members above them,
  // and destruction runs in reverse, so the database object goes before the folder that holds its
  // file.
  win_test::RegistryValueGuard splash{"SplashScreen4"};
  win_test::TempFolder dir;
  store::Database db;
  store::Settings settings;
  FakeHost host{db, settings};
  ui::CommandTable commands;
  store::win::OptionsCommands options{host, commands, db, settings};
  std::vector<ui::DialogRequest> requests;
};

// One step per page, then one more after a refused OK. Values entered on the earlier pages must
// survive page changes and the refusal, because they are compared only after the final OK.
TEST_F(OptionsDialogTest, EveryPageWritesItsValuesOnOk) {
  Script script;
  bool trayRefusedWhileOpen = false;
  std::string otherFont;
  script.steps = {
      [&](HWND d) {
        // General: shown first; the other pages' controls are hidden.
        EXPECT_TRUE(Visible(d, F::chkStartMin));
        EXPECT_FALSE(Visible(d, F::cboCatFont));
        // No settings were written in SetUp, so the values checked here are the defaults. They
        // also decide what a click means: a box that starts ticked, such as chkCloseButton, is
        // stored as 0 after one click.
        EXPECT_EQ(Text(d, F::txtNumClips), "10");
        EXPECT_TRUE(Checked(d, F::chkCloseButton));
        EXPECT_TRUE(Checked(d, F::chkLiveSpelling));
        EXPECT_TRUE(Checked(d, F::chkAltUpDown));
        EXPECT_TRUE(Checked(d, F::rbDblClickProperties));
        EXPECT_FALSE(Enabled(d, F::txtWavFile));
        EXPECT_FALSE(Enabled(d, F::hkPastePicker));
        // The tray command does nothing while the dialog is open.
        trayRefusedWhileOpen = options.DialogOpen();
        commands.Run(store::win::cmdTrayOptions);

        Click(d, F::chkStartMin);
        Click(d, F::chkWinStart);
        Click(d, F::chkCloseButton);
        Click(d, F::chkBackup);
        Type(d, F::txtNumBaks, "5");
        Type(d, F::txtNumClips, "75");
        // Ticking this also fills in a proposed key, which is why PPickerHK is expected to be
        // Ctrl+V although no step types it.
        Click(d, F::chkPastePicker);
        EXPECT_TRUE(Enabled(d, F::hkPastePicker));
        Click(d, F::chkShowTrash);
        Click(d, F::rbDblClickCopy);
        Click(d, F::chkWavFile);
        EXPECT_TRUE(Enabled(d, F::txtWavFile));
        Click(d, F::btnWavBrowse);  // the file dialog answers with a path
        EXPECT_EQ(Text(d, F::txtWavFile), "C:\\sounds\\ding.wav");
        Click(d, F::chkIgnoreHDROPS);
        Click(d, F::chkLiveSpelling);
        Click(d, F::chkAltUpDown);
      },
      [&](HWND d) {
        OpenPage(d, 1);
        EXPECT_FALSE(Visible(d, F::chkStartMin));
        EXPECT_TRUE(Visible(d, F::cboCatFont));
        EXPECT_EQ(Text(d, F::txtSizeListFont), "8");
        EXPECT_TRUE(Checked(d, F::chkEnableURLs));
        EXPECT_EQ(Text(d, F::cboColors), "Blue");
        // Another installed font than the one shown.
        HWND fonts = GetDlgItem(d, F::cboCatFont);
        ASSERT_GT(SendMessageW(fonts, CB_GETCOUNT, 0, 0), 1);
        // Picks any index but the current one: 0 becomes 1, and 5 becomes 0. This needs at least
        // two fonts, hence the count check above.
        const LRESULT other = SendMessageW(fonts, CB_GETCURSEL, 0, 0) == 0 ? 1 : 0;
        SendMessageW(fonts, CB_SETCURSEL, other, 0);
        // Font names differ between machines, so the chosen one is remembered for the comparison
        // after the run.
        otherFont = Text(d, F::cboCatFont);
        Type(d, F::txtSizeCatFont, "11");
        Type(d, F::txtSizeCommentsFont, "");  // cleared: the default
        // The box and the setting have opposite senses: unticking it stores DisableURLs as 1.
        Click(d, F::chkEnableURLs);
        Pick(d, F::cboColors, "Red");
        Click(d, F::chkAutoExpand);
        Click(d, F::rbImageStretch);
        Click(d, F::chkSplash);
      },
      [&](HWND d) {
        OpenPage(d, 2);
        EXPECT_FALSE(Enabled(d, F::rbLaunchInternal)) << "no internal browser";
        EXPECT_TRUE(GetWindowLongW(GetDlgItem(d, F::txtSMTPPass), GWL_STYLE) & ES_PASSWORD);
        Click(d, F::chkAltIE);
        Type(d, F::txtAltIE, "Opera");
        Type(d, F::txtEmail, "me@example.com");
        Type(d, F::txtSMTP, "mail.example.com");
        Type(d, F::txtSMTPUser, "me");
        Type(d, F::txtSMTPPass, "s3cret pass");
      },
      [&](HWND d) {
        OpenPage(d, 3);
        EXPECT_EQ(Text(d, F::txtDataLoc), "C:\\data");
        EXPECT_TRUE(Checked(d, F::chkDelTrash)) << "an L option ticks the box";
        Click(d, F::chkIgnoreText);
        Type(d, F::txtTextSize, "1000");
        Click(d, F::chkDelDef);
        Type(d, F::txtDefDays, "");
        // The dialog must stay open here. If this OK were accepted, the next step would find no
        // dialog and Run would report an unfinished script.
        Click(d, IDOK);  // refused: a ticked box needs days
      },
      [&](HWND d) {
        Type(d, F::txtDefDays, "14");
        Click(d, F::DataBrowseBtn);
        EXPECT_EQ(Text(d, F::txtDataLoc), "C:\\elsewhere");
        Click(d, IDOK);
      },
  };
  Run(script);
  EXPECT_TRUE(trayRefusedWhileOpen);
  EXPECT_EQ(host.released, 1);
  // One reload in total, so the refused OK did not cause one.
  EXPECT_EQ(host.reloads, 1);
  EXPECT_EQ(host.movedTo, "C:\\elsewhere");
  int refusals = 0;
  for (const auto& r : requests) refusals += r.text == store::kPurgeDaysMessage;
  EXPECT_EQ(refusals, 1);

  // Built after Run because otherFont is filled by the second step. Red is stored as 255, since a
  // Windows colour value keeps red in its lowest byte.
  const std::pair<const char*, const char*> expected[] = {
      {"StartMin", "1"},         {"WinStart", "1"},        {"CloseButton", "0"},
      {"Backup", "1"},           {"NumBaks", "5"},         {"NumClips", "75"},
      {"PastePicker", "1"},      {"PPickerHK", "Ctrl+V"},  {"ShowTrash", "1"},
      {"DblClick", "2"},         {"PlayWav", "1"},         {"WavFile", "C:\\sounds\\ding.wav"},
      {"IgnoreHDROPS", "1"},     {"livespelling", "0"},    {"AltUpDown", "0"},
      {"CatFont", otherFont.c_str()}, {"SizeCatFont", "11"},    {"CommentSize", "10"},
      {"DisableURLs", "1"},      {"URLColor", "255"},      {"AutoExpand", "True"},
      {"ImageScale", "2"},       {"AltIE", "Opera"},       {"email", "me@example.com"},
      {"smtpserver", "mail.example.com"}, {"smtpuser", "me"}, {"IgnoreText", "1"},
      {"TextSize", "1000"},      {"URLLaunch", "0"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(Setting(name), value) << name;
  const std::string stored = Setting("smtppass");
  // rfind with position 0 can match only at the start, so 0 means the text has this prefix. The
  // protected bytes themselves cannot be predicted; the next check proves that they decrypt to the
  // typed password.
  EXPECT_EQ(stored.rfind("dpapi:", 0), 0u) << stored;
  EXPECT_EQ(settings.smtpPass.clear, "s3cret pass");
  EXPECT_EQ(Purge(host.defaultId), "D00014");
  EXPECT_EQ(Purge(host.trashId), "L00007") << "ticked and unchanged, it keeps its L";
  EXPECT_EQ(platform::win::WinSettingsRegistry().ReadString("SplashScreen4"), "N");
  const std::optional<std::string> run = platform::win::ReadRunAtStart();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(*run, "\"" + platform::win::ProgramPath() + "\"");
}

// A taken key is reported but does not block OK: the dialog closes and both settings are written
// as usual.
TEST_F(OptionsDialogTest, ATakenPastePickerKeyIsToldAndStillStored) {
  host.pastePickerFree = false;
  Script script;
  script.steps = {[&](HWND d) {
    Click(d, F::chkPastePicker);  // proposes Ctrl+V
    Click(d, IDOK);
  }};
  Run(script);
  EXPECT_EQ(Setting("PastePicker"), "1");
  EXPECT_EQ(Setting("PPickerHK"), "Ctrl+V");
  int told = 0;
  for (const auto& r : requests)
    told += r.kind == "message" && r.text == store::win::PastePickerTakenMessage("Ctrl+V");
  EXPECT_EQ(told, 1);
}

TEST_F(OptionsDialogTest, PurgeDaysTakeTheFiveDigitsThatAreStored) {
  Script script;
  script.steps = {[](HWND d) {
    OpenPage(d, 3);
    for (int id : {F::txtDefDays, F::txtTrashDays}) {
      SetWindowTextW(GetDlgItem(d, id), L"");
      for (char c : std::string("1234567"))
        SendMessageW(GetDlgItem(d, id), WM_CHAR, static_cast<WPARAM>(c), 0);
      EXPECT_EQ(Text(d, id), "12345") << id;
    }
    Click(d, IDCANCEL);
  }};
  Run(script);
}

TEST_F(OptionsDialogTest, SpellingOptionsOpenOverTheDialogWhenThereIsASpellChecker) {
  // Without a spell checker there is nothing to set up.
  Script none;
  none.steps = {[](HWND d) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, F::btnSpellOptions)));
    Click(d, IDCANCEL);
  }};
  Run(none);

  std::vector<HWND> owners;
  host.spellOptions = [&owners](HWND owner) { owners.push_back(owner); };
  HWND options = nullptr;
  Script some;
  some.steps = {[&](HWND d) {
    options = d;
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, F::btnSpellOptions)));
    Click(d, F::btnSpellOptions);
    Click(d, IDCANCEL);
  }};
  Run(some);
  EXPECT_EQ(owners, std::vector<HWND>{options});
}

TEST_F(OptionsDialogTest, CancelWritesNothingButThePurgeOptionsInTheirFiveDigits) {
  // A clear password is seeded so that the row comparison would also show Cancel rewriting it in
  // protected form.
  store::WriteSetting(db, "smtppass", "old clear");
  host.ReloadSettings();
  host.reloads = 0;
  // Running the query inside a lambda finishes with the statement before the dialog opens, and
  // leaves a constant snapshot of the table.
  const std::vector<std::vector<std::string>> before = [&] {
    std::vector<std::vector<std::string>> rows;
    auto q = db.Prepare("SELECT NAME, VALUE FROM SETTINGS ORDER BY NAME");
    while (q.Step()) rows.push_back({q.ColumnText(0), q.ColumnText(1)});
    return rows;
  }();
  Script script;
  script.steps = {[&](HWND d) {
    Click(d, F::chkStartMin);
    Type(d, F::txtNumClips, "20");
    OpenPage(d, 3);
    Click(d, F::chkDelTrash);
    Click(d, IDCANCEL);
  }};
  Run(script);
  std::vector<std::vector<std::string>> after;
  auto q = db.Prepare("SELECT NAME, VALUE FROM SETTINGS ORDER BY NAME");
  while (q.Step()) after.push_back({q.ColumnText(0), q.ColumnText(1)});
  EXPECT_EQ(after, before);
  EXPECT_EQ(Purge(host.trashId), "L00007");
  // Closing with Cancel reloads the settings once as well.
  EXPECT_EQ(host.reloads, 1);
  EXPECT_EQ(host.movedTo, "");
}

// The password field is left untouched, yet OK must replace the clear text in the store with its
// protected form while the value read back stays the same.
TEST_F(OptionsDialogTest, OkProtectsAClearPasswordAndUntickingRunRemovesTheEntry) {
  store::WriteSetting(db, "smtppass", "old clear");
  store::WriteSetting(db, "WinStart", "1");
  host.ReloadSettings();
  // The entry is created first, so that its absence after OK shows a removal.
  ASSERT_TRUE(platform::win::SetRunAtStart(true, "C:\\Program Files\\Stashling\\stashling.exe"));
  Script script;
  script.steps = {[&](HWND d) {
    EXPECT_TRUE(Checked(d, F::chkWinStart));
    Click(d, F::chkWinStart);
    OpenPage(d, 2);
    EXPECT_EQ(Text(d, F::txtSMTPPass), "old clear");  // masked on screen
    Click(d, IDOK);
  }};
  Run(script);
  EXPECT_EQ(Setting("WinStart"), "0");
  EXPECT_FALSE(platform::win::ReadRunAtStart().has_value());
  const std::string stored = Setting("smtppass");
  EXPECT_EQ(stored.rfind("dpapi:", 0), 0u) << stored;
  EXPECT_EQ(stored.find("old clear"), std::string::npos);
  EXPECT_EQ(settings.smtpPass.clear, "old clear");
}

}  // namespace

namespace {

// Whether another window could take the combination now.
bool Free(UINT modifiers, UINT vk) {
  // Hot keys are system-wide, so a trial registration fails while another holder has the
  // combination. It is released at once, or the probe itself would keep the keys taken.
  if (!RegisterHotKey(nullptr, 0x7000, modifiers, vk)) return false;
  UnregisterHotKey(nullptr, 0x7000);
  return true;
}

TEST(PastePickerHotKey, RegisteringTellsWhenTheCombinationIsTaken) {
  HWND window = CreateWindowW(L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  // This registration plays the other holder of Ctrl+Shift+F7 and must come before the attempts
  // below. Its id differs from the one Free uses.
  ASSERT_TRUE(RegisterHotKey(nullptr, 0x7001, MOD_CONTROL | MOD_SHIFT, VK_F7));
  {
    // The inner scope destroys the hot key object while its window still exists.
    paste::win::ClipHotkeys hotkeys(window);
    EXPECT_FALSE(hotkeys.RegisterPastePickerHotKey(true, "Ctrl+Shift+F7"));
    EXPECT_TRUE(hotkeys.RegisterPastePickerHotKey(true, "Ctrl+Shift+F8"));
    // F7 is still held here, so success shows that switching off does not try to register the key.
    EXPECT_TRUE(hotkeys.RegisterPastePickerHotKey(false, "Ctrl+Shift+F7")) << "off: nothing to do";
  }
  UnregisterHotKey(nullptr, 0x7001);
  DestroyWindow(window);
}

// Ownership is checked from outside through Free: a combination counts as held exactly when the
// trial registration fails. The second registration shows that releasing leaves the object
// reusable.
TEST(AltUpDownSwitch, ReleasingGivesTheKeysBackAndRegisteringTakesThemAgain) {
  HWND window = CreateWindowW(L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  {
    paste::win::ClipHotkeys hotkeys(window);
    hotkeys.RegisterFixedHotKeys();
    EXPECT_FALSE(Free(MOD_ALT, VK_UP));
    hotkeys.ReleaseFixedHotKeys();
    EXPECT_TRUE(Free(MOD_ALT, VK_UP));
    EXPECT_TRUE(Free(MOD_ALT, VK_DOWN));
    hotkeys.RegisterFixedHotKeys();
    EXPECT_FALSE(Free(MOD_ALT, VK_DOWN));
  }
  DestroyWindow(window);
}

}  // namespace
