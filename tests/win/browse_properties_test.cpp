// The clip properties dialog, driven through its controls from a timer in
// its own modal loop, the way a user fills it in; message boxes are answered
// through the dialog seam and kept.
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
#include "browse/win/frm_properties.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "text/win/wide.h"
#include "ui/dialogs.h"
#include "ui/window.h"

namespace {

using Form = browse::win::TfrmProperties;

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
// SendMessageW returns only after the click has been handled, including any message box the
// responder answers, so a step can check the outcome on its next line.
void Click(HWND dialog, int id) { SendMessageW(Item(dialog, id), BM_CLICK, 0, 0); }
bool Checked(HWND dialog, int id) {
  return SendMessageW(Item(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(Item(dialog, id)) != FALSE; }
bool Visible(HWND dialog, int id) { return IsWindowVisible(Item(dialog, id)) != FALSE; }
// CB_GETCURSEL gives CB_ERR, which is -1, when no entry is selected; the -1 expectations below
// rely on that.
int Chosen(HWND dialog, int id) {
  return static_cast<int>(SendMessageW(Item(dialog, id), CB_GETCURSEL, 0, 0));
}
// CB_SETCURSEL does not notify the parent, so CBN_SELCHANGE is sent by hand. Without it the list
// would change but the dialog would not react as it does to a user's choice.
void Choose(HWND dialog, int id, int index) {
  SendMessageW(Item(dialog, id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(Item(dialog, id)));
}
// Reads at most 511 characters, as the buffer also holds the terminating null; longer text comes
// back cut.
std::string Text(HWND dialog, int id) {
  wchar_t buffer[512] = {};
  GetWindowTextW(Item(dialog, id), buffer, 512);
  return Narrow(buffer);
}
// Replaces the control's whole text rather than adding to it.
void Type(HWND dialog, int id, const std::string& text) {
  SetWindowTextW(Item(dialog, id), Widen(text).c_str());
}
// Ctrl+Tab to the focused control, as the keyboard would post it.
void PressCtrlTab() {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
}
void ReleaseCtrl() {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
}

class PropertiesDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(folder.Sub("clips.db"));
    store::CreateTables(db);
    // Answers each message box with IDOK and keeps its text, so no step waits for a user and tests
    // can count the messages.
    ui::SetDialogResponder([this](const ui::DialogRequest& request) -> std::optional<int> {
      messages.push_back(request.text);
      return IDOK;
    });
  }
  // The responder captures this fixture, so it is removed before the fixture goes away. Ctrl is
  // released here too, in case a test ended with it still down.
  void TearDown() override {
    ui::SetDialogResponder(nullptr);
    ReleaseCtrl();
  }

  std::int64_t AddClip(const std::string& type, const std::string& hotkey = "", int action = 0,
                       const std::string& url = "") {
    // The name is padded to show that the dialog trims it. The size of 12 differs from the 7 bytes
    // of payload, so the size label can only match if it shows the stored value.
    store::NewClip clip{1, "  My clip  ", 12, "15/12/2026 10:11:12", "Editor", type, url};
    std::istringstream payload("content");
    const std::int64_t id = store::InsertClip(db, clip, payload);
    // The hotkey and notes are not among the values given to the insert, so a second statement
    // sets them.
    store::Statement update = db.Prepare(
        "UPDATE CLIPDATA SET Notes='old notes', HotkeyChars=?, HotkeyAction=? WHERE ROWID=?");
    update.BindText(1, hotkey);
    update.BindInt64(2, action);
    update.BindInt64(3, id);
    update.Step();
    return id;
  }

  // Opens the dialog on the clip and runs the steps, one per tick; true when saved.
  bool Run(std::int64_t clipId, std::vector<std::function<void(HWND)>> steps) {
    return win_test::WithDialogSteps(L"Properties", std::move(steps),
                                     [&] { return Form::Execute(nullptr, db, clipId); });
  }

  // Returns the columns in SELECT order, all as text, so an action of 1 reads "1". The result is
  // empty when the id has no row, so index into it only for a clip that exists.
  std::vector<std::string> Stored(std::int64_t id) {
    store::Statement query = db.Prepare(
        "SELECT Name, Window, URL, Notes, HotkeyChars, HotkeyAction FROM CLIPDATA WHERE ROWID=?");
    query.BindInt64(1, id);
    std::vector<std::string> row;
    if (query.Step()) {
      for (int i = 0; i < 6; ++i) row.push_back(query.ColumnText(i));
    }
    return row;
  }

  // Declared before db so that it is destroyed after it: the database object is gone before the
  // folder that holds its file.
  win_test::TempFolder folder;
  store::Database db;
  std::vector<std::string> messages;
};

TEST_F(PropertiesDialogTest, OpensOnDetailsWithTheStoredValuesAndTheirEnabling) {
  // sysKey and key are the expected list positions, -1 for no selection; the fields ending in On
  // tell whether the control is enabled.
  struct Case {
    std::string type, hotkey;
    int action;
    bool assigned;
    int sysKey, key;
    bool keyListOn, paste, pasteOn, sendKeys, sendKeysOn;
  };
  // In "59" the first character selects entry 4 and the 9 selects entry 35, after 26 letters and
  // the digits 0 to 8. "F12" needs only the first list, at entry 17, so the key list is empty and
  // disabled. Action 1 checks paste, 2 checks send keys and 0 neither; send keys is enabled for
  // the Text and RTF rows but not for Bitmap.
  const Case cases[] = {
      {"Text", "59", 1, true, 4, 35, true, true, true, false, true},
      {"RTF", "F12", 2, true, 17, -1, false, false, true, true, true},
      {"Bitmap", "1A", 0, true, 0, 0, true, false, true, false, false},
      {"Bitmap", "", 0, false, -1, -1, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + c.hotkey);
    const std::int64_t id = AddClip(c.type, c.hotkey, c.action, "  http://a.example/ ");
    EXPECT_FALSE(Run(id, {[&](HWND d) {
      EXPECT_EQ(Text(d, Form::txtName), "My clip");
      EXPECT_EQ(Text(d, Form::txtWindow), "Editor");
      EXPECT_EQ(Text(d, Form::txtURL), "http://a.example/");
      EXPECT_EQ(Text(d, Form::lblType), "Type : " + c.type);
      EXPECT_EQ(Text(d, Form::lblSize), "Size : 12 (bytes)");
      EXPECT_EQ(Text(d, Form::lblDate), "15/12/2026 10:11:12");
      EXPECT_EQ(Text(d, Form::memo), "old notes");
      EXPECT_TRUE(Visible(d, Form::txtName));
      EXPECT_TRUE(Visible(d, Form::grpHot));
      // The memo is filled on opening although its tab is not showing.
      EXPECT_FALSE(Visible(d, Form::memo));
      EXPECT_EQ(GetFocus(), Item(d, Form::tc));
      EXPECT_NE(SendMessageW(Item(d, Form::imgtyp), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);

      EXPECT_EQ(Checked(d, Form::chkHotKey), c.assigned);
      EXPECT_EQ(Chosen(d, Form::cboSysKeys), c.sysKey);
      EXPECT_EQ(Chosen(d, Form::cboHotKey), c.key);
      EXPECT_EQ(Enabled(d, Form::cboSysKeys), c.assigned);
      EXPECT_EQ(Enabled(d, Form::cboHotKey), c.keyListOn);
      EXPECT_EQ(Checked(d, Form::chkPaste), c.paste);
      EXPECT_EQ(Enabled(d, Form::chkPaste), c.pasteOn);
      EXPECT_EQ(Checked(d, Form::chkSendkeys), c.sendKeys);
      EXPECT_EQ(Enabled(d, Form::chkSendkeys), c.sendKeysOn);
      // Cancelling ends the modal loop and makes Run return false.
      Click(d, IDCANCEL);
    }}));
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(PropertiesDialogTest, TheHotkeyGroupFollowsTheClicksAndSavesWhatWasChosen) {
  const std::int64_t id = AddClip("Text");
  EXPECT_TRUE(Run(id, {[&](HWND d) {
    Click(d, Form::chkHotKey);
    EXPECT_EQ(Chosen(d, Form::cboSysKeys), 0);
    EXPECT_EQ(Chosen(d, Form::cboHotKey), 0);
    EXPECT_TRUE(Enabled(d, Form::chkSendkeys));
    // Paste and send keys exclude each other: checking one clears the other. The last click leaves
    // paste checked, which is the "1" stored below.
    Click(d, Form::chkPaste);
    Click(d, Form::chkSendkeys);
    EXPECT_FALSE(Checked(d, Form::chkPaste));
    Click(d, Form::chkPaste);
    EXPECT_FALSE(Checked(d, Form::chkSendkeys));

    Choose(d, Form::cboSysKeys, 10);  // F5
    EXPECT_EQ(Chosen(d, Form::cboHotKey), -1);
    EXPECT_FALSE(Enabled(d, Form::cboHotKey));
    // Going back from a function key enables the key list but restores no selection, so the OK
    // below is answered with a message and the dialog stays open.
    Choose(d, Form::cboSysKeys, 4);  // CTRL, and no key yet
    EXPECT_TRUE(Enabled(d, Form::cboHotKey));
    Click(d, IDOK);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("choose the key"), std::string::npos);

    Choose(d, Form::cboHotKey, 35);  // 9
    Type(d, Form::txtName, "renamed  ");
    Click(d, IDOK);
  }}));
  // Entries 4 and 35 are stored as "59". The trailing spaces of the typed name are kept, as
  // trimming applies to what the dialog shows on opening.
  EXPECT_EQ(Stored(id), (std::vector<std::string>{"renamed  ", "Editor", "", "old notes", "59", "1"}));

  // Unchecking clears the lists and the actions, and stores no hotkey.
  EXPECT_TRUE(Run(id, {[&](HWND d) {
    // The clip now has a hotkey, so the box opens checked and this click clears it.
    Click(d, Form::chkHotKey);
    EXPECT_EQ(Chosen(d, Form::cboSysKeys), -1);
    EXPECT_FALSE(Checked(d, Form::chkPaste));
    EXPECT_FALSE(Enabled(d, Form::chkPaste));
    Click(d, IDOK);
  }}));
  EXPECT_EQ(Stored(id)[4], "");
  EXPECT_EQ(Stored(id)[5], "0");
}

TEST_F(PropertiesDialogTest, CtrlTabSwitchesTabsAndCommentsAreSaved) {
  const std::int64_t id = AddClip("Text");
  EXPECT_TRUE(Run(id, {[&](HWND) { PressCtrlTab(); },
                       [&](HWND d) {
                         EXPECT_EQ(TabCtrl_GetCurSel(Item(d, Form::tc)), 1);
                         EXPECT_TRUE(Visible(d, Form::memo));
                         EXPECT_FALSE(Visible(d, Form::txtName));
                         // The second press starts from the memo, an edit control that could take
                         // the tab as text, whereas the first went to the tab control focused on
                         // opening.
                         SetFocus(Item(d, Form::memo));
                         PressCtrlTab();
                       },
                       [&](HWND d) {
                         EXPECT_EQ(TabCtrl_GetCurSel(Item(d, Form::tc)), 0);
                         EXPECT_FALSE(Visible(d, Form::memo));
                         EXPECT_EQ(Text(d, Form::memo), "old notes");  // no tab typed in
                         ReleaseCtrl();
                         // The memo is hidden again by now, yet its text is still saved.
                         Type(d, Form::memo, "line 1\r\nline 2");
                         Click(d, IDOK);
                       }}));
  EXPECT_EQ(Stored(id)[3], "line 1\r\nline 2");
}

TEST_F(PropertiesDialogTest, NotesWithALongLineAreShownWholeAndUnwrapped) {
  // The HTML of a copied page, on one line: a wrapping memo would take
  // minutes over it.
  std::string page = "<div>";
  while (page.size() < 600 * 1024) page += "<p class=\"x\">word &amp; <a href=\"/\">more</a></p>";
  const std::int64_t id = AddClip("Text");
  const std::int64_t typed = AddClip("Text");
  store::SetClipNotes(db, id, page);
  const auto wraps = [](HWND d) {
    return (GetWindowLongPtrW(Item(d, Form::memo), GWL_STYLE) & ES_AUTOHSCROLL) == 0;
  };
  EXPECT_TRUE(Run(id, {[&](HWND d) {
                    EXPECT_FALSE(wraps(d));
                    EXPECT_EQ(ui::WindowText(Item(d, Form::memo)), page);
                    Click(d, IDOK);
                  }}));
  EXPECT_EQ(Stored(id)[3], page) << "saved whole";
  EXPECT_FALSE(Run(typed, {[&](HWND d) {
                     EXPECT_TRUE(wraps(d)) << "typed notes wrap";
                     Click(d, IDCANCEL);
                   }}));
}

TEST_F(PropertiesDialogTest, AnotherClipsHotkeyIsRefusedAndAFailedSaveIsReported) {
  AddClip("Text", "1A", 0);
  const std::int64_t id = AddClip("Text", "1B", 0);
  const std::vector<std::string> before = Stored(id);
  EXPECT_FALSE(Run(id, {[&](HWND d) {
    // The first list still stands at entry 0 from the stored "1B", so this choice makes "1A".
    Choose(d, Form::cboHotKey, 0);  // A, which the first clip has
    Type(d, Form::txtName, "changed");
    Click(d, IDOK);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The HotKey you have chosen is already in use, Please re-select.");
    EXPECT_TRUE(IsWindow(d));

    // Added only now because AddClip itself updates CLIPDATA, which the trigger would abort.
    db.ExecSQL(
        "CREATE TRIGGER refuse BEFORE UPDATE ON CLIPDATA BEGIN SELECT RAISE(ABORT, 'disk full'); "
        "END");
    // "1C" is free, so the save gets past the duplicate check and reaches the failing update.
    Choose(d, Form::cboHotKey, 2);  // C
    Click(d, IDOK);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("disk full"), std::string::npos);
    Click(d, IDCANCEL);
  }}));
  // Neither attempt may leave a trace, including the name typed before the first one.
  EXPECT_EQ(Stored(id), before);
}

}  // namespace
