// Menus built from a table: captions with their "&" keys, shortcut texts shown
// right-aligned and turned into one accelerator table.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ui {

// Where a shortcut acts: anywhere in the window, or only while one of the
// window's lists or trees has the focus. The second is for shortcuts on what
// is selected there (clips, categories), whose keys are editing keys in a
// text box.
enum class ShortcutScope { Window, Selection };

struct MenuItem {
  int id = 0;             // command id; 0 with an empty caption is a separator
  std::string caption;    // "&New (Manual Entry)"
  std::string shortcut;   // "Ctrl+N", or empty
  std::vector<MenuItem> children;
  ShortcutScope scope = ShortcutScope::Window;
};

MenuItem Separator();

// A menu bar (for a window) or a pop-up menu from the table.
HMENU BuildMenuBar(const std::vector<MenuItem>& items);
HMENU BuildPopupMenu(const std::vector<MenuItem>& items);
// Accelerators for every item with a shortcut of the scope (Selection: the
// shortcuts of both scopes); items without one are skipped.
HACCEL BuildAccelerators(const std::vector<MenuItem>& items, ShortcutScope scope);

void SetMenuCaption(HMENU menu, int id, const std::string& caption);

}  // namespace ui
