/*
 * Admits a hotkey press only while the gate's flag is clear and no menu is tracking, and hands out
 * a scope that holds the flag.
 */
#include "paste/win/hotkey_gate.h"

#include <windows.h>

#include <utility>

namespace paste::win {

bool MenuLoopActive() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetCurrentThreadId(), &info)) return false;
  return (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE)) != 0;
}

HotkeyGate::HotkeyGate(std::function<void()> refuse)
    : refuse_(refuse ? std::move(refuse) : [] { MessageBeep(MB_ICONWARNING); }) {}

std::optional<ui::FlagScope> HotkeyGate::Admit() {
  if (sending_ || MenuLoopActive()) {
    refuse_();
    return std::nullopt;
  }
  // The scope works on sending_ itself, so the gate must outlive it.
  return std::optional<ui::FlagScope>(std::in_place, sending_);
}

}  // namespace paste::win
