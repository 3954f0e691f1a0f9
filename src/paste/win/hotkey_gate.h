// Whether the action of a system-wide hotkey runs when its WM_HOTKEY is
// handled. The hotkeys reach the main window from every message loop, so a
// press can come while the program is in the middle of something; two cases
// refuse it, audibly, instead of running it:
// - A paste is sending keys. The key sender lets the message loop run after
//   every key, so the action would start inside the other one. The press is
//   dropped, not kept for later: it may come from our own keys (a typed
//   capital A is Shift+A, which can be another clip's hotkey, and the codes
//   228-239 are function keys), and running those afterwards would paste
//   clips nobody asked for, or the same clip over and over.
// - A menu of ours is open. The menu has the keyboard, so keys sent now would
//   drive the menu instead of the application, and a paste kept until the
//   menu closes would come at a moment the user no longer expects.
// Inside a message box or a dialog of ours the action runs as usual: the
// paste goes to the window the user last worked in, or to our dialog when it
// has the focus, as a paste with Ctrl+V would.
#pragma once

#include <functional>
#include <optional>

#include "ui/window.h"

namespace paste::win {

// True while a menu of the calling thread tracks (a pop-up, the menu bar or
// the window menu).
bool MenuLoopActive();

class HotkeyGate {
 public:
  // refuse tells the user that a press was refused; the default beeps.
  explicit HotkeyGate(std::function<void()> refuse = {});

  // Whether a press may act now. When it may, further presses are refused
  // for the life of the returned scope; when not, the user is told (refuse)
  // and the result is empty.
  [[nodiscard]] std::optional<ui::FlagScope> Admit();

  // For the life of the returned scope, presses are refused: for a paste
  // that sends keys outside a hotkey's action (DirectPaste after a Copy
  // command).
  [[nodiscard]] ui::FlagScope Sending() { return ui::FlagScope(sending_); }

 private:
  std::function<void()> refuse_;
  bool sending_ = false;
};

}  // namespace paste::win
