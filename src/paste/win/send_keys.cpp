#include "paste/win/send_keys.h"

#include <string_view>
#include <utility>
#include <vector>

namespace paste::win {
namespace {

void PumpPendingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

INPUT KeyInput(const KeyEvent& event) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  if (event.unicode != 0) {
    input.ki.wScan = static_cast<WORD>(event.unicode);
    input.ki.dwFlags = KEYEVENTF_UNICODE | (event.up ? KEYEVENTF_KEYUP : 0);
    return input;
  }
  input.ki.wVk = static_cast<WORD>(event.vk);
  if (event.withScanCode)
    input.ki.wScan =
        static_cast<WORD>(MapVirtualKeyW(static_cast<UINT>(event.vk), MAPVK_VK_TO_VSC));
  input.ki.dwFlags = event.up ? KEYEVENTF_KEYUP : 0;
  return input;
}

std::u16string_view Units(const std::wstring& text) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows text is UTF-16");
  return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

}  // namespace

std::optional<KeyScan> WinKeyboardLayout::KeyForChar(char16_t ch) const {
  const SHORT scan = VkKeyScanW(static_cast<WCHAR>(ch));
  // Checked before the split, since -1 would otherwise pass as key 255 with shift state 255.
  if (scan == -1) return std::nullopt;
  // On a US layout 'A' gives 0x141: key 0x41 with shift state 1.
  return KeyScan{scan & 0xFF, (scan >> 8) & 0xFF};
}

TSendKeys::TSendKeys(std::function<void()> processMessages)
    : processMessages_(processMessages ? std::move(processMessages) : PumpPendingMessages) {}

void TSendKeys::SendText(const std::wstring& text) {
  Send(KeyEventsForText(Units(text), WinKeyboardLayout()));
}

void TSendKeys::TypeText(const std::wstring& text) {
  Send(KeyEventsForTypedText(Units(text), WinKeyboardLayout()));
}

void TSendKeys::Send(const std::vector<std::vector<KeyEvent>>& groups) {
  for (const auto& group : groups) {
    std::vector<INPUT> inputs;
    inputs.reserve(group.size());
    for (const KeyEvent& event : group) inputs.push_back(KeyInput(event));
    if (!inputs.empty()) SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    processMessages_();
  }
}

}  // namespace paste::win
