// A clip hotkey pressed while the program is inside a loop of its own: a
// message box, a pop-up menu, or a paste whose key sender runs the message
// loop. The press must reach the window and then act or be refused audibly,
// never vanish.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app_win_fixtures.h"
#include "message_loop.h"
#include "paste/win/clip_hotkeys.h"
#include "paste/win/hotkey_gate.h"
#include "store/database.h"
#include "ui/window.h"

namespace {

using win_test::PumpUntil;

constexpr UINT_PTR kPressTimer = 1;
constexpr UINT_PTR kGiveUpTimer = 2;
constexpr wchar_t kBoxCaption[] = L"hotkey gate test";

void PressCtrlK() {
  INPUT inputs[4] = {};
  const WORD keys[4] = {VK_CONTROL, 'K', 'K', VK_CONTROL};
  for (int i = 0; i < 4; ++i) {
    inputs[i].type = INPUT_KEYBOARD;
    inputs[i].ki.wVk = keys[i];
    inputs[i].ki.dwFlags = i < 2 ? 0 : KEYEVENTF_KEYUP;
  }
  SendInput(4, inputs, sizeof(INPUT));
}

// The window the hotkeys are registered to. It answers WM_HOTKEY as the main
// window does: through the gate, then the action.
class HotkeyOwner {
 public:
  HotkeyOwner() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HotkeyGateTestOwner";
    RegisterClassW(&wc);
    window_.Reset(CreateWindowW(wc.lpszClassName, L"hotkey owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                0, 0, 300, 200, nullptr, nullptr, wc.hInstance, nullptr));
    current_ = this;
  }
  ~HotkeyOwner() { current_ = nullptr; }

  HWND Handle() const { return window_.Get(); }
  bool TakeForeground() {
    SetForegroundWindow(Handle());
    return PumpUntil([&] { return GetForegroundWindow() == Handle(); });
  }

  int delivered = 0;
  int ran = 0;
  int refused = 0;
  // Runs as the hotkey's action (after the gate let it through).
  std::function<void()> action;
  // Runs after each WM_HOTKEY, and when the press never came: ends the loop under test.
  std::function<void()> endLoop;
  paste::win::HotkeyGate gate{[this] { ++refused; }};

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    HotkeyOwner* self = current_;
    if (self && msg == WM_HOTKEY) {
      ++self->delivered;
      if (const auto admitted = self->gate.Admit()) {
        ++self->ran;
        if (self->action) self->action();
      }
      if (self->endLoop) self->endLoop();
      return 0;
    }
    if (self && msg == WM_TIMER) {
      KillTimer(hwnd, wp);
      if (wp == kPressTimer) PressCtrlK();
      if (wp == kGiveUpTimer && self->endLoop) self->endLoop();
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }

  static HotkeyOwner* current_;
  ui::UniqueWindow window_;
};
HotkeyOwner* HotkeyOwner::current_ = nullptr;

class HotkeyGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.Open(folder_.Sub("clips.db"));
    store::CreateTables(db_);
    db_.ExecSQL("INSERT INTO CLIPDATA (Name, HotkeyChars, HotkeyAction) VALUES ('clip', '5K', 1)");
    hotkeys_.RegisterClipHotKeys(db_);
    ASSERT_EQ(hotkeys_.HotKeyCount(), 1);
    ASSERT_TRUE(owner_.TakeForeground());
  }

  // Presses Ctrl+K once the loop that `run` starts is running, and gives up
  // after three seconds.
  void PressInside(const std::function<void()>& run) {
    SetTimer(owner_.Handle(), kPressTimer, 200, nullptr);
    SetTimer(owner_.Handle(), kGiveUpTimer, 3000, nullptr);
    run();
    KillTimer(owner_.Handle(), kGiveUpTimer);
  }

  win_test::TempFolder folder_;
  store::Database db_;
  HotkeyOwner owner_;
  paste::win::ClipHotkeys hotkeys_{owner_.Handle()};
};

TEST_F(HotkeyGateTest, InsideAMessageBoxTheHotkeyActs) {
  owner_.endLoop = [] {
    if (HWND box = FindWindowW(L"#32770", kBoxCaption)) PostMessageW(box, WM_COMMAND, IDOK, 0);
  };
  PressInside([&] { MessageBoxW(owner_.Handle(), L"open while the hotkey is pressed", kBoxCaption, MB_OK); });
  EXPECT_EQ(owner_.delivered, 1);
  EXPECT_EQ(owner_.ran, 1);
  EXPECT_EQ(owner_.refused, 0);
}

TEST_F(HotkeyGateTest, InsideAPopupMenuTheHotkeyIsRefused) {
  ui::UniqueMenu menu(CreatePopupMenu());
  AppendMenuW(menu.Get(), MF_STRING, 1, L"an item");
  bool inMenuLoop = false;
  owner_.endLoop = [&] {
    inMenuLoop = inMenuLoop || paste::win::MenuLoopActive();
    EndMenu();
  };
  PressInside([&] {
    TrackPopupMenu(menu.Get(), TPM_RETURNCMD, 50, 50, 0, owner_.Handle(), nullptr);
  });
  EXPECT_TRUE(inMenuLoop);
  EXPECT_EQ(owner_.delivered, 1);
  EXPECT_EQ(owner_.ran, 0);
  EXPECT_EQ(owner_.refused, 1);
  EXPECT_FALSE(paste::win::MenuLoopActive());
}

TEST_F(HotkeyGateTest, ASecondPressDuringAPasteIsDroppedNotQueued) {
  // The action pumps messages as the key sender does after every key; the
  // second press arrives in the middle of it.
  owner_.action = [&] {
    if (owner_.ran > 1) return;
    PressCtrlK();
    PumpUntil([&] { return owner_.delivered == 2; });
  };
  PressCtrlK();
  ASSERT_TRUE(PumpUntil([&] { return owner_.delivered == 2; }));
  PumpUntil([] { return false; });  // time for a queued press to show itself
  EXPECT_EQ(owner_.ran, 1);
  EXPECT_EQ(owner_.refused, 1);

  // The gate opens again once the paste has ended.
  PressCtrlK();
  ASSERT_TRUE(PumpUntil([&] { return owner_.delivered == 3; }));
  EXPECT_EQ(owner_.ran, 2);
}

TEST_F(HotkeyGateTest, ADirectPasteSendingKeysRefusesPresses) {
  {
    auto sending = owner_.gate.Sending();
    PressCtrlK();
    ASSERT_TRUE(PumpUntil([&] { return owner_.delivered == 1; }));
    EXPECT_EQ(owner_.refused, 1);
  }
  PressCtrlK();
  ASSERT_TRUE(PumpUntil([&] { return owner_.delivered == 2; }));
  EXPECT_EQ(owner_.ran, 1);
}

}  // namespace
