// The spell checker's own options dialog: the dictionary it names and the
// added words, of which the selected ones are taken out on Remove.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "browse/win/frm_spell_options.h"
#include "dialog_steps.h"
#include "text/win/wide.h"

namespace {

using Ids = browse::win::SpellOptionsIds;

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

// Reads up to 255 characters; a longer text would be cut.
std::string Text(HWND window) {
  wchar_t buffer[256] = {};
  GetWindowTextW(window, buffer, 256);
  return Narrow(buffer);
}

// Reads the rows from the top, so comparing with it also checks their order. LB_GETTEXT is not
// told the buffer's size, so the words used in these tests must stay under 256 characters.
std::vector<std::string> Words(HWND dialog) {
  HWND list = Item(dialog, Ids::lstWords);
  std::vector<std::string> words;
  for (int i = 0; i < static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)); ++i) {
    wchar_t buffer[256] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
    words.push_back(Narrow(buffer));
  }
  return words;
}

// The user selects the words of these rows, as a click with Ctrl would.
void Select(HWND dialog, std::vector<int> rows) {
  HWND list = Item(dialog, Ids::lstWords);
  // LB_SETSEL adds to the selection and works only in a list box that allows several selected
  // rows.
  for (int row : rows) SendMessageW(list, LB_SETSEL, TRUE, row);
  // Selecting by message does not notify the dialog as a user's click would, so the notification
  // is sent here. Without it the Remove button would not follow the selection.
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(Ids::lstWords, LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(list));
}

void Click(HWND dialog, int id) { SendMessageW(Item(dialog, id), BM_CLICK, 0, 0); }

// Returns the words left after OK, or nothing after Cancel. The steps must end by clicking one of
// the two, as the dialog is modal.
std::optional<text::WordList> RunDialog(const text::WordList& words,
                                        std::vector<std::function<void(HWND)>> steps) {
  return win_test::WithDialogSteps(browse::win::kSpellOptionsCaption, std::move(steps), [&] {
    return browse::win::RunSpellOptionsDialog(nullptr, "English (United States), en_US", words);
  });
}

TEST(SpellOptionsDialog, RemoveTakesTheSelectedWordsOutAndOkKeepsTheRest) {
  // Given out of order and in mixed case, so that the sorted rows below are the dialog's doing.
  const text::WordList words = text::WordList::Parse("Stashling\r\nzebra\r\nabc\r\n");
  const std::optional<text::WordList> kept = RunDialog(
      words, {[](HWND d) {
        EXPECT_EQ(Text(Item(d, Ids::lblDictionary)), "Dictionary: English (United States), en_US");
        // In the order a reader looks words up, whatever their case.
        EXPECT_EQ(Words(d), (std::vector<std::string>{"abc", "Stashling", "zebra"}));
        EXPECT_FALSE(IsWindowEnabled(Item(d, Ids::btnRemove))) << "nothing selected";
        // Rows count from 0 in the sorted list: 1 and 2 are "Stashling" and "zebra", which leaves
        // "abc".
        Select(d, {1, 2});
        EXPECT_TRUE(IsWindowEnabled(Item(d, Ids::btnRemove)));
        Click(d, Ids::btnRemove);
        EXPECT_EQ(Words(d), std::vector<std::string>{"abc"});
        // The selected rows went with their words, so the button has nothing left to act on.
        EXPECT_FALSE(IsWindowEnabled(Item(d, Ids::btnRemove)));
        Click(d, IDOK);
      }});
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Serialize(), "abc\r\n");

  // Starts again from all three words, as the first run left its input unchanged. Cancel yields no
  // list at all, even though a word was removed first.
  EXPECT_EQ(RunDialog(words, {[](HWND d) {
              Select(d, {1});
              Click(d, Ids::btnRemove);
              Click(d, IDCANCEL);
            }}),
            std::nullopt);
}

}  // namespace
