// The keystroke sender: types a text into whatever window has the keyboard
// focus by injecting key events: the program's key strings with the codes of
// paste/send_keys.h, a clip's text as it reads.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "paste/send_keys.h"

namespace paste::win {

// The active keyboard layout of the calling thread (VkKeyScanW; -1 means no key).
class WinKeyboardLayout : public paste::KeyboardLayout {
 public:
  std::optional<KeyScan> KeyForChar(char16_t ch) const override;
};

// Types text into whatever window has the keyboard focus (SendInput), scan codes from
// MapVirtualKeyW(vk, MAPVK_VK_TO_VSC). After each code's events it calls processMessages
// (the program passes its own message-loop pass; default: a PeekMessage/Translate/Dispatch pass).
class TSendKeys {
 public:
  explicit TSendKeys(std::function<void()> processMessages = {});
  // The program's key strings (codes 228 ... 255 are keys).
  void SendText(const std::wstring& text);
  // A clip's text, every character as itself (KeyEventsForTypedText); what
  // no key types goes as a Unicode character input (KEYEVENTF_UNICODE).
  void TypeText(const std::wstring& text);

 private:
  void Send(const std::vector<std::vector<KeyEvent>>& groups);
  std::function<void()> processMessages_;
};

}  // namespace paste::win
