// Menu-shortcut text ("Ctrl+Shift+F12", "Shift+Del", "CTRL+V") and the key
// it stands for. Key codes are the Windows virtual-key numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace text {

struct Shortcut {
  int key = 0;  // virtual-key code
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// Prefixes "Shift+", "Ctrl+", "Alt+" in any order, then one key name; all
// compared without regard to case. nullopt for anything else.
std::optional<Shortcut> ParseShortcut(std::string_view text);

// The canonical text: "Shift+Ctrl+Alt+" prefixes as present, then the key name.
std::string ShortcutText(const Shortcut& shortcut);

}  // namespace text
