// Every system-wide hotkey of the program: the clip hotkeys, Alt+Up and
// Alt+Down, and the PastePicker hotkey. All are registered to one window, so
// WM_HOTKEY reaches its window procedure from any message loop, a message
// box's or a menu's included (a hotkey of the thread would come with no
// window, and such loops drop it). Their ids are atoms of the local atom
// table named after what they stand for.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "paste/win/send_keys.h"
#include "store/database.h"

namespace paste::win {

// One registered clip hotkey.
struct MyHotKeyInfo {
  int id = 0;  // atom named by the HotkeyChars text
  std::string clipId;
  int action = 0;  // HotkeyAction
};

class ClipHotkeys {
 public:
  static constexpr int kMaxHotKeys = 255;

  // window receives WM_HOTKEY.
  explicit ClipHotkeys(HWND window) : window_(window) {}
  // Releases whatever is still registered.
  ~ClipHotkeys();
  ClipHotkeys(const ClipHotkeys&) = delete;
  ClipHotkeys& operator=(const ClipHotkeys&) = delete;

  // "HPPrevClip" Alt+Up and "HPNextClip" Alt+Down, once at start.
  void RegisterFixedHotKeys();
  // Releases all clip hotkeys, then one per clip row with a hotkey (at most
  // 255 rows; an entry counts even when its value registers nothing).
  void RegisterClipHotKeys(store::Database& db);
  void UnregisterClipHotKeys();
  // Registers "STASHLINGCTRLV" from the shortcut text when pastePickerOn;
  // never releases. Keeps the shortcut text. False when the system refused
  // the keys (another program or a clip hotkey has them) or the text names
  // no key.
  bool RegisterPastePickerHotKey(bool pastePickerOn, const std::string& shortcutText);
  void UnregisterPastePickerHotKey();
  // Program close: clip hotkeys, Alt+Up/Alt+Down and the PastePicker hotkey
  // released, the atoms of the fixed ones deleted (the PastePicker atom when
  // deletePastePickerAtom).
  void ReleaseAll(bool deletePastePickerAtom);

  enum class Kind { None, PrevClip, NextClip, PastePicker, Clip };
  // What a WM_HOTKEY id stands for; for Kind::Clip the first matching entry.
  Kind Find(int hotkeyId, const MyHotKeyInfo** entry = nullptr) const;
  int HotKeyCount() const { return static_cast<int>(hotKeyList_.size()); }
  const std::string& PastePickerShortcut() const { return pastePickerShortcut_; }

 private:
  bool Register(ATOM id, unsigned modifiers, int vk) const;
  void Release(ATOM& id, bool deleteAtom) const;

  HWND window_;
  WinKeyboardLayout layout_;
  std::vector<MyHotKeyInfo> hotKeyList_;
  ATOM prevClipId_ = 0;
  ATOM nextClipId_ = 0;
  ATOM pastePickerId_ = 0;
  std::string pastePickerShortcut_;
};

}  // namespace paste::win
