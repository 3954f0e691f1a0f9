// The keystroke sender: types a text, with the codes of paste/send_keys.h,
// into whatever window has the keyboard focus by injecting key events.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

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
  void SendText(const std::wstring& text);

 private:
  std::function<void()> processMessages_;
};

}  // namespace paste::win
