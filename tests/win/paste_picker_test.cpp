// The PastePicker window driven through its real list box: the keys, the
// mouse and its pop-up menu choose an entry (by its own clip, not its row),
// Esc and losing the activation choose nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "paste/win/clip_hotkeys.h"
#include "paste/win/frm_ctrlv.h"
#include "text/win/wide.h"
#include "ui/dpi.h"
#include "ui/window.h"

namespace {

using paste::win::TfrmCTRLV;
using Result = TfrmCTRLV::Result;

// Clip ids far from the row numbers, so a row mistaken for an id shows.
const std::vector<paste::RecentClip> kClips = {
    {907, "newest"}, {512, "second"}, {388, "third & more"}, {41, "oldest"}};

void Key(HWND list, WPARAM key) {
  PostMessageW(list, WM_KEYDOWN, key, 1);
  PostMessageW(list, WM_KEYUP, key, 0xC0000001);
}

LPARAM RowPoint(HWND list, int row) {
  RECT item{};
  SendMessageW(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&item));
  return MAKELPARAM(item.left + 5, (item.top + item.bottom) / 2);
}

void DoubleClick(HWND list, int row) {
  const LPARAM at = RowPoint(list, row);
  PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(list, WM_LBUTTONUP, 0, at);
  PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  PostMessageW(list, WM_LBUTTONUP, 0, at);
}

// The right button released over the row; the keys then go to the menu.
void MenuOn(HWND list, int row, const std::vector<WPARAM>& menuKeys) {
  const LPARAM at = RowPoint(list, row);
  PostMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, at);
  PostMessageW(list, WM_RBUTTONUP, 0, at);
  for (WPARAM key : menuKeys) Key(list, key);
}

// Drives the picker once it exists; the list starts with the newest selected.
TfrmCTRLV::Choice Pick(const std::function<void(HWND list)>& drive, bool propertiesEnabled = true,
                       const TfrmCTRLV::Matcher& matcher = {}) {
  return TfrmCTRLV::Execute(
      nullptr, kClips,
      [&](HWND picker) { drive(GetDlgItem(picker, TfrmCTRLV::kLstClipsId)); },
      [&] { return propertiesEnabled; }, matcher);
}

TEST(PastePicker, KeysMouseAndMenuChooseTheEntrysOwnClip) {
  const struct {
    const char* what;
    std::function<void(HWND)> drive;
    Result result;
    std::int64_t clipId;
  } cases[] = {
      {"Enter", [](HWND l) { Key(l, VK_RETURN); }, Result::Paste, 907},
      {"Down, Enter", [](HWND l) { Key(l, VK_DOWN); Key(l, VK_RETURN); }, Result::Paste, 512},
      {"Down, Down, Up, Enter",
       [](HWND l) { Key(l, VK_DOWN); Key(l, VK_DOWN); Key(l, VK_UP); Key(l, VK_RETURN); },
       Result::Paste, 512},
      {"End, Enter", [](HWND l) { Key(l, VK_END); Key(l, VK_RETURN); }, Result::Paste, 41},
      {"Esc", [](HWND l) { Key(l, VK_ESCAPE); }, Result::Cancel, 0},
      {"Down, Esc", [](HWND l) { Key(l, VK_DOWN); Key(l, VK_ESCAPE); }, Result::Cancel, 0},
      {"double click", [](HWND l) { DoubleClick(l, 2); }, Result::Paste, 388},
      {"menu: Paste Item",
       [](HWND l) { MenuOn(l, 3, {VK_DOWN, VK_RETURN}); }, Result::Paste, 41},
      {"menu: Item Properties",
       [](HWND l) { MenuOn(l, 1, {VK_DOWN, VK_DOWN, VK_RETURN}); }, Result::Properties, 512},
      {"menu closed, then Enter",
       [](HWND l) { MenuOn(l, 2, {VK_ESCAPE}); Key(l, VK_RETURN); }, Result::Paste, 388},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TfrmCTRLV::Choice choice = Pick(c.drive);
    EXPECT_EQ(choice.result, c.result);
    EXPECT_EQ(choice.clipId, c.clipId);
  }
}

TEST(PastePicker, ADisabledPropertiesItemChoosesNothing) {
  // The menu's Enter on the grayed item does nothing; Esc then closes the picker.
  const TfrmCTRLV::Choice choice = Pick(
      [](HWND l) { MenuOn(l, 1, {VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE}); Key(l, VK_ESCAPE); },
      false);
  EXPECT_EQ(choice.result, Result::Cancel);
}

TEST(PastePicker, ShowsEveryNameInItsDesignedSize) {
  std::vector<std::string> names;
  RECT client{};
  HWND owner = nullptr;
  Pick([&](HWND list) {
    for (int i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
      wchar_t text[64] = L"";
      SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      names.push_back(Narrow(text));
    }
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
    GetClientRect(GetParent(list), &client);
    owner = GetParent(list);
    Key(list, VK_ESCAPE);
  });
  EXPECT_EQ(names, (std::vector<std::string>{"newest", "second", "third & more", "oldest"}));
  const ui::Dpi dpi = ui::Dpi::System();
  EXPECT_EQ(client.right, dpi.Scale(187));
  EXPECT_EQ(client.bottom, dpi.Scale(76));
  EXPECT_FALSE(IsWindow(owner));  // released after use
}

void Chars(HWND list, const std::wstring& typed) {
  for (wchar_t c : typed) PostMessageW(list, WM_CHAR, c, 1);
}

TEST(PastePicker, TypingNarrowsTheListToMatchesBeyondTheNewestAndBackspaceWidensIt) {
  // What the store would match: the listed clips and one older clip.
  std::vector<paste::RecentClip> all = kClips;
  all.push_back({7, "ancient note"});
  std::vector<std::string> asked;
  const TfrmCTRLV::Matcher matcher = [&](const std::string& typed) {
    asked.push_back(typed);
    std::vector<paste::RecentClip> found;
    for (const auto& clip : all)
      if (clip.name.find(typed) != std::string::npos) found.push_back(clip);
    return found;
  };
  const struct {
    const char* what;
    std::function<void(HWND)> drive;
    Result result;
    std::int64_t clipId;
  } cases[] = {
      {"an older clip", [](HWND l) { Chars(l, L"note"); Key(l, VK_RETURN); }, Result::Paste, 7},
      {"second of the matches",
       [](HWND l) { Chars(l, L"t"); Key(l, VK_DOWN); Key(l, VK_RETURN); }, Result::Paste, 388},
      {"Backspace back to the full list",
       [](HWND l) { Chars(l, L"xq\b\b"); Key(l, VK_DOWN); Key(l, VK_RETURN); }, Result::Paste, 512},
      {"nothing matches: Enter chooses nothing",
       [](HWND l) { Chars(l, L"zz"); Key(l, VK_RETURN); Key(l, VK_ESCAPE); }, Result::Cancel, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TfrmCTRLV::Choice choice = Pick(c.drive, true, matcher);
    EXPECT_EQ(choice.result, c.result);
    EXPECT_EQ(choice.clipId, c.clipId);
  }
  // Each character asks again with all that is typed; an emptied text asks nothing.
  EXPECT_EQ(asked, (std::vector<std::string>{"n", "no", "not", "note", "t", "x", "xq", "x", "z", "zz"}));
}

HWND toActivate;

// Timer callbacks are stdcall on 32-bit Windows, which a lambda is not.
void CALLBACK ActivateOtherWindow(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  SetForegroundWindow(toActivate);
}

TEST(PastePicker, ClosesWithNothingChosenWhenAnotherWindowIsActivated) {
  ui::UniqueWindow other(CreateWindowExW(0, L"STATIC", L"another window", WS_POPUP | WS_VISIBLE,
                                         0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr));
  toActivate = other.Get();
  const TfrmCTRLV::Choice choice = Pick([](HWND list) {
    Key(list, VK_DOWN);
    // Once the picker shows and has the selection moved.
    SetTimer(nullptr, 0, 300, &ActivateOtherWindow);
  });
  EXPECT_EQ(choice.result, Result::Cancel);
  EXPECT_EQ(choice.clipId, 0);
}

}  // namespace

namespace {

TEST(PastePickerHotkey, TellsWhetherTheKeysAreActive) {
  ui::UniqueWindow window(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                                          nullptr, nullptr, nullptr));
  ui::UniqueWindow other(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                                         nullptr, nullptr, nullptr));
  // Another owner holds Shift+Ctrl+F9 already.
  ASSERT_TRUE(RegisterHotKey(other.Get(), 1, MOD_SHIFT | MOD_CONTROL, VK_F9));
  const struct {
    bool on;
    const char* keys;
    bool active;
  } cases[] = {
      {true, "Shift+Ctrl+F10", true},
      {true, "Shift+Ctrl+F9", false},
      {true, "Ctrl+Shift+F9", false},
      {true, "Ctrl+", true},           // names no key: nothing to refuse
      {false, "Shift+Ctrl+F9", true},  // not asked for: nothing to refuse
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    paste::win::ClipHotkeys hotkeys(window.Get());
    EXPECT_EQ(hotkeys.RegisterPastePickerHotKey(c.on, c.keys), c.active);
  }
  UnregisterHotKey(other.Get(), 1);
}

}  // namespace
