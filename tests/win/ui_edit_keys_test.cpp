// The editing keys on real edit and rich edit controls, and the main
// window's shortcuts that leave them to the text boxes.
#include <windows.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/win/main_menu.h"
#include "message_loop.h"
#include "text/editing_keys.h"
#include "text/win/wide.h"
#include "ui/edit_keys.h"
#include "ui/menu.h"
#include "ui/rich_edit.h"
#include "ui/window.h"

namespace {

struct Box {
  const char* name;
  const wchar_t* className;
  DWORD style;
};

const Box kBoxes[] = {
    {"edit", L"EDIT", ES_AUTOHSCROLL},
    {"memo", L"EDIT", ES_MULTILINE | ES_WANTRETURN},
    {"rich edit", MSFTEDIT_CLASS, ES_MULTILINE | ES_WANTRETURN},
};

class EditKeysTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ui::LoadRichEditLibrary()); }
  void TearDown() override { Hold(false, false); }

  static ui::UniqueWindow NewBox(const Box& box) {
    return ui::UniqueWindow(CreateWindowExW(0, box.className, L"", box.style | WS_POPUP, 0, 0, 400,
                                            100, nullptr, nullptr, nullptr, nullptr));
  }

  // The modifiers as GetKeyState reads them while the key message is routed.
  static void Hold(bool ctrl, bool shift) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    keys[VK_MENU] = 0;
    SetKeyboardState(keys);
  }

  static ui::EditingKeyRoute Press(HWND box, const char* key) {
    const auto shortcut = text::ParseShortcut(key);
    EXPECT_TRUE(shortcut) << key;
    Hold(shortcut->ctrl, shortcut->shift);
    MSG msg{};
    msg.hwnd = box;
    msg.message = WM_KEYDOWN;
    msg.wParam = static_cast<WPARAM>(shortcut->key);
    const ui::EditingKeyRoute route = ui::RouteEditingKey(msg);
    Hold(false, false);
    return route;
  }

  static std::string Text(HWND box) { return ui::WindowText(box); }
  static std::pair<DWORD, DWORD> Selection(HWND box) {
    DWORD start = 0, end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }
  static std::string ClipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) return "(not opened)";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      text = Narrow(static_cast<const wchar_t*>(GlobalLock(data)));
      GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
  }
};

TEST_F(EditKeysTest, EachKeyDoesItsEditingJobInEveryKindOfTextBox) {
  const struct {
    const char* key;
    DWORD from, to;  // the selection before
    const char* text;
    DWORD caretFrom, caretTo;  // the selection after
  } cases[] = {
      {"Ctrl+A", 6, 6, "alpha beta gamma", 0, 16},
      {"Ctrl+BkSp", 11, 11, "alpha gamma", 6, 6},
      {"Ctrl+BkSp", 8, 8, "alpha ta gamma", 6, 6},
      {"Ctrl+BkSp", 6, 10, "alpha  gamma", 6, 6},
      {"Ctrl+Del", 6, 6, "alpha gamma", 6, 6},
      {"Ctrl+Del", 16, 16, "alpha beta gamma", 16, 16},
      {"Ctrl+Del", 0, 5, " beta gamma", 0, 0},
  };
  for (const Box& kind : kBoxes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + " " + c.key + " at " + std::to_string(c.from));
      ui::UniqueWindow box = NewBox(kind);
      SetWindowTextW(box.Get(), L"alpha beta gamma");
      SendMessageW(box.Get(), EM_SETSEL, c.from, c.to);
      EXPECT_EQ(Press(box.Get(), c.key), ui::EditingKeyRoute::Done);
      EXPECT_EQ(Text(box.Get()), c.text);
      const auto selected = Selection(box.Get());
      EXPECT_EQ(selected.first, c.caretFrom);
      // A rich edit control's whole text takes in its closing paragraph mark.
      if (std::string(c.key) == "Ctrl+A")
        EXPECT_GE(selected.second, c.caretTo);
      else
        EXPECT_EQ(selected.second, c.caretTo);
    }
  }
}

TEST_F(EditKeysTest, TheClipboardKeysCopyCutPasteAndUndoInEveryKindOfTextBox) {
  const struct {
    const char* key;
    DWORD from, to;
    const char* text;
    const char* clipboard;
  } steps[] = {
      {"Ctrl+Ins", 6, 10, "alpha beta gamma", "beta"},
      {"Shift+Del", 0, 6, "beta gamma", "alpha "},
      {"Shift+Ins", 10, 10, "beta gammaalpha ", "alpha "},
      {"Ctrl+Z", 16, 16, "beta gamma", "alpha "},
      {"Ctrl+C", 5, 10, "beta gamma", "gamma"},
      {"Ctrl+X", 0, 5, "gamma", "beta "},
      {"Ctrl+V", 5, 5, "gammabeta ", "beta "},
  };
  for (const Box& kind : kBoxes) {
    SCOPED_TRACE(kind.name);
    win_test::CopyText(L"before");
    ui::UniqueWindow box = NewBox(kind);
    SetWindowTextW(box.Get(), L"alpha beta gamma");
    SendMessageW(box.Get(), EM_EMPTYUNDOBUFFER, 0, 0);
    for (const auto& step : steps) {
      SCOPED_TRACE(step.key);
      SendMessageW(box.Get(), EM_SETSEL, step.from, step.to);
      EXPECT_EQ(Press(box.Get(), step.key), ui::EditingKeyRoute::Done);
      EXPECT_EQ(Text(box.Get()), step.text);
      EXPECT_EQ(ClipboardText(), step.clipboard);
    }
  }
}

TEST_F(EditKeysTest, ARichEditCountsAParagraphBreakAsOneCharacter) {
  ui::UniqueWindow box = NewBox(kBoxes[2]);
  SetWindowTextW(box.Get(), L"one two\r\nthree four\r\nfive");
  // "four" ends at 18 in the control's counting (19 with CR LF).
  SendMessageW(box.Get(), EM_SETSEL, 18, 18);
  EXPECT_EQ(Press(box.Get(), "Ctrl+BkSp"), ui::EditingKeyRoute::Done);
  EXPECT_EQ(ui::GetPlainText(box.Get()), "one two\r\nthree \r\nfive");
  EXPECT_EQ(Press(box.Get(), "Ctrl+Del"), ui::EditingKeyRoute::Done);
  EXPECT_EQ(ui::GetPlainText(box.Get()), "one two\r\nthree five");
}

TEST_F(EditKeysTest, AReadOnlyBoxKeepsItsTextAndStillSelectsAndCopies) {
  for (const Box& kind : kBoxes) {
    SCOPED_TRACE(kind.name);
    ui::UniqueWindow box = NewBox(kind);
    SetWindowTextW(box.Get(), L"alpha beta");
    SendMessageW(box.Get(), EM_SETREADONLY, TRUE, 0);
    for (const char* key : {"Ctrl+BkSp", "Ctrl+Del", "Shift+Del", "Ctrl+X", "Shift+Ins"}) {
      SendMessageW(box.Get(), EM_SETSEL, 6, 6);
      Press(box.Get(), key);
      EXPECT_EQ(Text(box.Get()), "alpha beta") << key;
    }
    Press(box.Get(), "Ctrl+A");
    Press(box.Get(), "Ctrl+C");
    EXPECT_EQ(ClipboardText(), "alpha beta");
  }
}

TEST_F(EditKeysTest, KeysThatAreNotEditingKeysAreLeftToTheShortcutsOrTheControl) {
  ui::UniqueWindow box = NewBox(kBoxes[0]);
  for (const char* key : {"Ctrl+F", "Ctrl+E", "Ctrl+N", "F5", "Ctrl+Shift+F"})
    EXPECT_EQ(Press(box.Get(), key), ui::EditingKeyRoute::NotEditing) << key;
  for (const char* key : {"Del", "BkSp", "Ctrl+Y"})
    EXPECT_EQ(Press(box.Get(), key), ui::EditingKeyRoute::ToControl) << key;
  ui::UniqueWindow button(CreateWindowExW(0, L"BUTTON", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                          nullptr, nullptr, nullptr));
  EXPECT_EQ(Press(button.Get(), "Ctrl+A"), ui::EditingKeyRoute::NotEditing);
}

std::vector<ACCEL> Accelerators(ui::ShortcutScope scope) {
  HACCEL table = ui::BuildAccelerators(app::MainMenuItems(), scope);
  std::vector<ACCEL> entries(static_cast<std::size_t>(CopyAcceleratorTableW(table, nullptr, 0)));
  CopyAcceleratorTableW(table, entries.data(), static_cast<int>(entries.size()));
  DestroyAcceleratorTable(table);
  return entries;
}

text::Shortcut KeyOf(const ACCEL& entry) {
  text::Shortcut key;
  key.key = entry.key;
  key.ctrl = (entry.fVirt & FCONTROL) != 0;
  key.shift = (entry.fVirt & FSHIFT) != 0;
  key.alt = (entry.fVirt & FALT) != 0;
  return key;
}

bool Holds(const std::vector<ACCEL>& table, const char* key) {
  const std::string wanted = text::ShortcutText(*text::ParseShortcut(key));
  for (const ACCEL& entry : table)
    if (text::ShortcutText(KeyOf(entry)) == wanted) return true;
  return false;
}

TEST_F(EditKeysTest, TheShortcutsOnTheSelectionActOnlyFromTheListOrTheTree) {
  const std::vector<ACCEL> anywhere = Accelerators(ui::ShortcutScope::Window);
  const std::vector<ACCEL> all = Accelerators(ui::ShortcutScope::Selection);
  const struct {
    const char* key;
    bool anywhere;
  } cases[] = {
      {"Shift+Del", false}, {"Ctrl+A", false}, {"Ctrl+C", false}, {"Ctrl+Del", false},
      {"Ctrl+Ins", false},  {"Ctrl+F", true},  {"Ctrl+E", true},  {"Ctrl+N", true},
      {"F5", true},         {"Ctrl+Z", true},  {"Ctrl+V", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Holds(anywhere, c.key), c.anywhere);
    EXPECT_TRUE(Holds(all, c.key));
  }
}

}  // namespace
