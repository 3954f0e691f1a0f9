// The key sender and the system-wide hotkeys against the real input stream:
// a low-level keyboard hook sees every injected event, an edit control that
// has the focus receives the typing, and hotkeys arrive at the window they
// are registered to.
#include <windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app_win_fixtures.h"
#include "paste/win/clip_hotkeys.h"
#include "paste/win/send_keys.h"
#include "store/database.h"
#include "text/win/wide.h"
#include "ui/window.h"

namespace {

// The window the hotkeys of these tests are registered to.
HWND HotkeyWindow() {
  static ui::UniqueWindow window(CreateWindowExW(0, L"STATIC", L"hotkeys", WS_POPUP, 0, 0, 10, 10,
                                                 nullptr, nullptr, nullptr, nullptr));
  return window.Get();
}

// One pass of the message loop. A hotkey message for the hotkey window is
// not dispatched: its id goes to *hotkeyId.
void PumpMessages(int* hotkeyId = nullptr) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (hotkeyId && msg.message == WM_HOTKEY && msg.hwnd == HotkeyWindow()) {
      *hotkeyId = static_cast<int>(msg.wParam);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Runs the message loop until the condition holds or about two seconds pass.
template <typename Condition>
bool PumpUntil(Condition done) {
  for (int i = 0; i < 200 && !done(); ++i) {
    PumpMessages();
    if (!done()) Sleep(10);
  }
  return done();
}

// A visible top-level window with a multi-line edit. Wine takes about two
// seconds to let a foreground window go, so each suite keeps one (SharedEdit).
class FocusedEdit {
 public:
  FocusedEdit()
      : top_(CreateWindowExW(0, L"STATIC", L"keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                             200, nullptr, nullptr, nullptr, nullptr)),
        edit_(CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN,
                              0, 0, 280, 180, top_.Get(), nullptr, nullptr, nullptr)) {}
  // Empties the edit and gives it the keyboard focus; false when it does not get it.
  bool TakeFocus() {
    SetWindowTextW(edit_, L"");
    SetForegroundWindow(top_.Get());
    SetFocus(edit_);
    return PumpUntil([&] { return GetForegroundWindow() == top_.Get() && GetFocus() == edit_; });
  }
  std::wstring Text() const {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(edit_)) + 1, L'\0');
    const int length = GetWindowTextW(edit_, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(length));
    return text;
  }

 private:
  ui::UniqueWindow top_;
  HWND edit_;  // dies with its parent
};

std::unique_ptr<FocusedEdit> sharedEdit;  // released by each suite's TearDownTestSuite

FocusedEdit& SharedEdit() {
  if (!sharedEdit) sharedEdit = std::make_unique<FocusedEdit>();
  return *sharedEdit;
}

struct Injected {
  DWORD vk = 0;
  bool up = false;
  DWORD scan = 0;
};
bool operator==(const Injected& a, const Injected& b) {
  return a.vk == b.vk && a.up == b.up && a.scan == b.scan;
}
void PrintTo(const Injected& e, std::ostream* os) {
  *os << (e.up ? "up " : "down ") << e.vk << " scan " << e.scan;
}

// A key typed with its scan code, and a modifier press wrapped around it without one.
Injected Key(DWORD vk, bool up) { return {vk, up, MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)}; }
Injected Wrap(DWORD vk, bool up) { return {vk, up, 0}; }

// Every key event injected while it lives, seen through a low-level keyboard
// hook of this thread (it runs while the thread pumps messages).
class KeyRecorder {
 public:
  KeyRecorder() : hook_(SetWindowsHookExW(WH_KEYBOARD_LL, &Proc, GetModuleHandleW(nullptr), 0)) {
    current_ = this;
  }
  ~KeyRecorder() {
    if (hook_) UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  KeyRecorder(const KeyRecorder&) = delete;
  KeyRecorder& operator=(const KeyRecorder&) = delete;

  bool Installed() const { return hook_ != nullptr; }
  std::vector<Injected> events;

 private:
  static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    // Wine leaves LLKHF_UP off for the release of a character input, but its
    // message is WM_KEYUP as on Windows.
    const bool up = (key->flags & LLKHF_UP) != 0 || wParam == WM_KEYUP || wParam == WM_SYSKEYUP;
    if (code == HC_ACTION && current_ && (key->flags & LLKHF_INJECTED))
      current_->events.push_back({key->vkCode, up, key->scanCode});
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static KeyRecorder* current_;
  HHOOK hook_;
};
KeyRecorder* KeyRecorder::current_ = nullptr;

class KeySenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expectations below are those of a US-like layout.
    ASSERT_EQ(VkKeyScanW(L'A'), 0x141);
    ASSERT_EQ(VkKeyScanW(L'v'), 0x56);
    ASSERT_TRUE(recorder_.Installed());
    ASSERT_TRUE(SharedEdit().TakeFocus());
  }
  static void TearDownTestSuite() { sharedEdit.reset(); }
  static std::wstring EditText() { return SharedEdit().Text(); }

  paste::win::TSendKeys sender_;
  KeyRecorder recorder_;
};

TEST_F(KeySenderTest, AbIsShiftWrappedCapitalThenPlainLetter) {
  int passes = 0;
  paste::win::TSendKeys sender([&] {
    ++passes;
    PumpMessages();
  });
  sender.SendText(L"Ab");
  EXPECT_TRUE(PumpUntil([&] { return EditText() == L"Ab"; })) << Narrow(EditText());
  EXPECT_EQ(recorder_.events,
            (std::vector<Injected>{Wrap(VK_SHIFT, false), Key('A', false), Key('A', true),
                                   Wrap(VK_SHIFT, true), Key('B', false), Key('B', true)}));
  // The program's message loop runs after each code.
  EXPECT_EQ(passes, 2);
}

TEST_F(KeySenderTest, CtrlVCodesPasteWithoutTheShiftOfTheCapital) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const std::wstring pasted = L"from the clipboard";
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (pasted.size() + 1) * sizeof(wchar_t));
  memcpy(GlobalLock(mem), pasted.c_str(), (pasted.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(mem);
  SetClipboardData(CF_UNICODETEXT, mem);
  CloseClipboard();

  sender_.SendText({wchar_t{252}, L'V', wchar_t{253}});
  EXPECT_TRUE(PumpUntil([&] { return EditText() == pasted; })) << Narrow(EditText());
  EXPECT_EQ(recorder_.events,
            (std::vector<Injected>{Key(VK_CONTROL, false), Key('V', false), Key('V', true),
                                   Key(VK_CONTROL, true)}));
}

TEST_F(KeySenderTest, LineBreakIsTypedAsEnterAndTheKeylessCodeTen) {
  sender_.SendText(L"one\r\ntwo");
  EXPECT_TRUE(PumpUntil([&] { return EditText() == L"one\r\ntwo"; })) << Narrow(EditText());
  std::vector<DWORD> pressed;
  for (const Injected& e : recorder_.events)
    if (!e.up) pressed.push_back(e.vk);
  EXPECT_EQ(pressed, (std::vector<DWORD>{'O', 'N', 'E', VK_RETURN, 10, 'T', 'W', 'O'}));
}

TEST_F(KeySenderTest, ATypedTextGoesAsItsCharactersWithNothingLeftDown) {
  // As codes, "ü" would press Ctrl and keep it down and "ä" would be F1.
  const std::wstring text = L"G\u00fc\u00e4\u2014\u03a9\U0001F600\tb\r\n";
  sender_.TypeText(text);
  EXPECT_TRUE(PumpUntil([&] { return EditText() == text; })) << Narrow(EditText());
  // What no key of the layout types goes as a character input (VK_PACKET
  // with the UTF-16 unit for a scan code).
  const auto packet = [](DWORD unit) {
    return std::vector<Injected>{{VK_PACKET, false, unit}, {VK_PACKET, true, unit}};
  };
  std::vector<Injected> expected{Wrap(VK_SHIFT, false), Key('G', false), Key('G', true),
                                 Wrap(VK_SHIFT, true)};
  for (DWORD unit : {0xFCu, 0xE4u, 0x2014u, 0x3A9u, 0xD83Du, 0xDE00u})
    for (const Injected& e : packet(unit)) expected.push_back(e);
  for (DWORD vk : {DWORD{VK_TAB}, DWORD{'B'}, DWORD{VK_RETURN}}) {
    expected.push_back(Key(vk, false));
    expected.push_back(Key(vk, true));
  }
  EXPECT_EQ(recorder_.events, expected);
  for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
    SCOPED_TRACE(vk);
    EXPECT_FALSE(GetAsyncKeyState(vk) & 0x8000);
  }
}

// ---- Hotkeys ---------------------------------------------------------------

using Kind = paste::win::ClipHotkeys::Kind;

// Presses the keys in order and releases them in reverse, then waits for the
// hotkey message that comes to the hotkey window; 0 for none.
int PressForHotkey(std::initializer_list<WORD> keys) {
  std::vector<INPUT> inputs;
  for (bool up : {false, true}) {
    for (size_t i = 0; i < keys.size(); ++i) {
      const WORD vk = up ? keys.begin()[keys.size() - 1 - i] : keys.begin()[i];
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = vk;
      input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
      inputs.push_back(input);
    }
  }
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  int id = 0;
  for (int i = 0; i < 200 && id == 0; ++i) {
    PumpMessages(&id);
    if (id == 0) Sleep(10);
  }
  return id;
}

// Whether nobody holds the combination: registering it must then succeed.
bool CombinationFree(UINT modifiers, UINT vk) {
  constexpr int kProbeId = 0xBFFF;
  if (!RegisterHotKey(nullptr, kProbeId, modifiers, vk)) return false;
  UnregisterHotKey(nullptr, kProbeId);
  return true;
}

int AtomOf(const wchar_t* name) { return FindAtomW(name); }

// The keys post the hotkey whose id is the atom of that name.
void ExpectFires(std::initializer_list<WORD> keys, const wchar_t* atomName) {
  SCOPED_TRACE(Narrow(atomName));
  const int id = AtomOf(atomName);
  ASSERT_NE(id, 0);
  EXPECT_EQ(PressForHotkey(keys), id);
}

class ClipHotkeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.Open(folder_.Sub("clips.db"));
    store::CreateTables(db_);
  }
  static void TearDownTestSuite() { sharedEdit.reset(); }

  // A clip row; nullopt stores NULL. Returns the clip id as text.
  std::string AddClip(std::optional<std::string> hotkeyChars, int action) {
    store::Statement insert =
        db_.Prepare("INSERT INTO CLIPDATA (Name, HotkeyChars, HotkeyAction) VALUES ('clip', ?, ?)");
    if (hotkeyChars) insert.BindText(1, *hotkeyChars);
    insert.BindInt64(2, action);
    insert.Step();
    return std::to_string(db_.LastInsertRowId());
  }

  const paste::win::MyHotKeyInfo* EntryFor(const wchar_t* value) {
    const paste::win::MyHotKeyInfo* entry = nullptr;
    const int id = AtomOf(value);
    if (id == 0 || hotkeys_.Find(id, &entry) != Kind::Clip) return nullptr;
    return entry;
  }

  win_test::TempFolder folder_;
  store::Database db_;
  paste::win::ClipHotkeys hotkeys_{HotkeyWindow()};
};

TEST_F(ClipHotkeysTest, EveryRowWithAHotkeyGetsAnEntryEvenWhenItRegistersNothing) {
  struct Row {
    const wchar_t* value;
    int action;
    std::string clipId;
  };
  std::vector<Row> rows = {{L"5K", 1, ""}, {L"F7", 0, ""}, {L"9Z", 2, ""}, {L"A", 1, ""}};
  AddClip("", 1);
  for (Row& row : rows) row.clipId = AddClip(Narrow(row.value), row.action);
  AddClip(std::nullopt, 2);

  hotkeys_.RegisterClipHotKeys(db_);
  EXPECT_EQ(hotkeys_.HotKeyCount(), 4);
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.value));
    const paste::win::MyHotKeyInfo* entry = EntryFor(row.value);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->id, AtomOf(row.value));
    EXPECT_EQ(entry->clipId, row.clipId);
    EXPECT_EQ(entry->action, row.action);
  }
  EXPECT_EQ(hotkeys_.Find(0), Kind::None);
  EXPECT_EQ(hotkeys_.Find(0x1234), Kind::None);

  EXPECT_FALSE(CombinationFree(MOD_CONTROL, 'K'));
  EXPECT_FALSE(CombinationFree(0, VK_F7));
  EXPECT_FALSE(CombinationFree(MOD_CONTROL | MOD_ALT, 'A'));
  // "9Z" holds an atom, but no hotkey has its id.
  EXPECT_FALSE(UnregisterHotKey(HotkeyWindow(), AtomOf(L"9Z")));
}

TEST_F(ClipHotkeysTest, PressingARegisteredHotkeyPostsItsAtomToTheThread) {
  for (const char* value : {"5K", "F7", "A"}) AddClip(value, 0);
  hotkeys_.RegisterClipHotKeys(db_);
  ASSERT_TRUE(SharedEdit().TakeFocus());

  ExpectFires({VK_CONTROL, 'K'}, L"5K");
  ExpectFires({VK_F7}, L"F7");
  ExpectFires({VK_CONTROL, VK_MENU, 'A'}, L"A");
}

TEST_F(ClipHotkeysTest, UnregisterReleasesKeysAndAtomsAndRegisteringAgainWorks) {
  // Two clips with the same value share one atom; the first entry wins.
  const std::string first = AddClip("5K", 1);
  AddClip("5K", 2);
  AddClip("F7", 0);
  hotkeys_.RegisterClipHotKeys(db_);
  ASSERT_EQ(hotkeys_.HotKeyCount(), 3);
  const int oldId = AtomOf(L"5K");

  hotkeys_.UnregisterClipHotKeys();
  EXPECT_EQ(hotkeys_.HotKeyCount(), 0);
  EXPECT_EQ(hotkeys_.Find(oldId), Kind::None);
  EXPECT_EQ(AtomOf(L"5K"), 0);
  EXPECT_EQ(AtomOf(L"F7"), 0);
  EXPECT_TRUE(CombinationFree(MOD_CONTROL, 'K'));
  EXPECT_TRUE(CombinationFree(0, VK_F7));

  hotkeys_.RegisterClipHotKeys(db_);
  EXPECT_EQ(hotkeys_.HotKeyCount(), 3);
  const paste::win::MyHotKeyInfo* entry = EntryFor(L"5K");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->clipId, first);
  ASSERT_TRUE(SharedEdit().TakeFocus());
  ExpectFires({VK_CONTROL, 'K'}, L"5K");

  // Registering again releases what the last pass registered first.
  hotkeys_.RegisterClipHotKeys(db_);
  EXPECT_EQ(hotkeys_.HotKeyCount(), 3);
  ExpectFires({VK_F7}, L"F7");
}

TEST_F(ClipHotkeysTest, KeysAlreadyTakenAreNamedAndWhatHoldsThemKeepsThem) {
  // Ctrl+Alt+J held by someone else, Ctrl+V by our own PastePicker.
  constexpr int kOtherProgramId = 0xB000;
  ASSERT_TRUE(RegisterHotKey(HotkeyWindow(), kOtherProgramId, MOD_CONTROL | MOD_ALT, 'J'));
  hotkeys_.RegisterPastePickerHotKey(true, "Ctrl+V");
  for (const char* value : {"1J", "F8", "5V", "9Z"}) AddClip(value, 0);

  EXPECT_EQ(hotkeys_.RegisterClipHotKeys(db_), (std::vector<std::string>{"1J", "5V"}));
  // Registering again (as after every properties dialog) says the same and
  // leaves both holders in place.
  EXPECT_EQ(hotkeys_.RegisterClipHotKeys(db_), (std::vector<std::string>{"1J", "5V"}));
  ASSERT_TRUE(SharedEdit().TakeFocus());
  EXPECT_EQ(PressForHotkey({VK_CONTROL, VK_MENU, 'J'}), kOtherProgramId);
  ExpectFires({VK_CONTROL, 'V'}, L"STASHLINGCTRLV");
  ExpectFires({VK_F8}, L"F8");
  UnregisterHotKey(HotkeyWindow(), kOtherProgramId);
  hotkeys_.UnregisterPastePickerHotKey();
}

TEST_F(ClipHotkeysTest, AtMost255RowsAreRegistered) {
  db_.ExecSQL("BEGIN");
  const std::string first = AddClip("6Q", 0);
  for (int i = 1; i < paste::win::ClipHotkeys::kMaxHotKeys; ++i) AddClip("6Q", 0);
  AddClip("F3", 0);
  db_.ExecSQL("COMMIT");

  hotkeys_.RegisterClipHotKeys(db_);
  EXPECT_EQ(hotkeys_.HotKeyCount(), 255);
  ASSERT_NE(EntryFor(L"6Q"), nullptr);
  EXPECT_EQ(EntryFor(L"6Q")->clipId, first);
  EXPECT_FALSE(CombinationFree(MOD_SHIFT, 'Q'));
  // The 256th row got neither an atom nor a hotkey.
  EXPECT_EQ(AtomOf(L"F3"), 0);
  EXPECT_TRUE(CombinationFree(0, VK_F3));

  hotkeys_.UnregisterClipHotKeys();
  EXPECT_EQ(AtomOf(L"6Q"), 0);
  EXPECT_TRUE(CombinationFree(MOD_SHIFT, 'Q'));
}

TEST_F(ClipHotkeysTest, AFailingQueryLeavesNothingRegistered) {
  AddClip("5K", 0);
  hotkeys_.RegisterClipHotKeys(db_);
  ASSERT_EQ(hotkeys_.HotKeyCount(), 1);

  store::Database empty;  // no CLIPDATA table
  empty.Open(folder_.Sub("empty.db"));
  EXPECT_THROW(hotkeys_.RegisterClipHotKeys(empty), store::StoreError);
  EXPECT_EQ(hotkeys_.HotKeyCount(), 0);
  EXPECT_TRUE(CombinationFree(MOD_CONTROL, 'K'));
}

TEST_F(ClipHotkeysTest, FixedAndPastePickerHotkeys) {
  hotkeys_.RegisterFixedHotKeys();
  hotkeys_.RegisterPastePickerHotKey(false, "Ctrl+Shift+F5");
  EXPECT_EQ(hotkeys_.PastePickerShortcut(), "");
  EXPECT_EQ(AtomOf(L"STASHLINGCTRLV"), 0);
  EXPECT_TRUE(CombinationFree(MOD_CONTROL | MOD_SHIFT, VK_F5));

  hotkeys_.RegisterPastePickerHotKey(true, "Ctrl+Shift+F5");
  EXPECT_EQ(hotkeys_.PastePickerShortcut(), "Ctrl+Shift+F5");
  ASSERT_TRUE(SharedEdit().TakeFocus());
  struct Case {
    std::initializer_list<WORD> keys;
    const wchar_t* atom;
    Kind kind;
  };
  const Case cases[] = {
      {{VK_MENU, VK_UP}, L"HPPrevClip", Kind::PrevClip},
      {{VK_MENU, VK_DOWN}, L"HPNextClip", Kind::NextClip},
      {{VK_CONTROL, VK_SHIFT, VK_F5}, L"STASHLINGCTRLV", Kind::PastePicker},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.atom));
    const int id = PressForHotkey(c.keys);
    EXPECT_EQ(id, AtomOf(c.atom));
    EXPECT_EQ(hotkeys_.Find(id), c.kind);
  }

  // Released for a moment, as around the program's own Ctrl+V, and back.
  hotkeys_.UnregisterPastePickerHotKey();
  EXPECT_TRUE(CombinationFree(MOD_CONTROL | MOD_SHIFT, VK_F5));
  EXPECT_EQ(hotkeys_.Find(AtomOf(L"STASHLINGCTRLV")), Kind::PastePicker);
  hotkeys_.RegisterPastePickerHotKey(true, "Ctrl+Shift+F5");
  ExpectFires({VK_CONTROL, VK_SHIFT, VK_F5}, L"STASHLINGCTRLV");
}

TEST_F(ClipHotkeysTest, ReleaseAllFreesEveryKeyAndDeletesTheFixedAtoms) {
  AddClip("5K", 0);
  for (bool deletePastePickerAtom : {false, true}) {
    SCOPED_TRACE(deletePastePickerAtom);
    paste::win::ClipHotkeys hotkeys(HotkeyWindow());
    hotkeys.RegisterFixedHotKeys();
    hotkeys.RegisterPastePickerHotKey(true, "CTRL+V");
    hotkeys.RegisterClipHotKeys(db_);
    ASSERT_FALSE(CombinationFree(MOD_CONTROL, 'V'));
    ASSERT_NE(AtomOf(L"HPPrevClip"), 0);

    hotkeys.ReleaseAll(deletePastePickerAtom);
    EXPECT_EQ(hotkeys.HotKeyCount(), 0);
    EXPECT_TRUE(CombinationFree(MOD_ALT, VK_UP));
    EXPECT_TRUE(CombinationFree(MOD_ALT, VK_DOWN));
    EXPECT_TRUE(CombinationFree(MOD_CONTROL, 'V'));
    EXPECT_TRUE(CombinationFree(MOD_CONTROL, 'K'));
    EXPECT_EQ(AtomOf(L"HPPrevClip"), 0);
    EXPECT_EQ(AtomOf(L"HPNextClip"), 0);
    EXPECT_EQ(AtomOf(L"5K"), 0);
    EXPECT_EQ(AtomOf(L"STASHLINGCTRLV") != 0, !deletePastePickerAtom);
  }
}

}  // namespace
