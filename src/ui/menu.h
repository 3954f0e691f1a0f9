// Menus built from a table: captions with their "&" keys, shortcut texts shown
// right-aligned and turned into one accelerator table.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ui {

struct MenuItem {
  int id = 0;             // command id; 0 with an empty caption is a separator
  std::string caption;    // "&New (Manual Entry)"
  std::string shortcut;   // "Ctrl+N", or empty
  std::vector<MenuItem> children;
};

MenuItem Separator();

// A menu bar (for a window) or a pop-up menu from the table.
HMENU BuildMenuBar(const std::vector<MenuItem>& items);
HMENU BuildPopupMenu(const std::vector<MenuItem>& items);
// Accelerators for every item with a shortcut; items without one are skipped.
HACCEL BuildAccelerators(const std::vector<MenuItem>& items);

void SetMenuCaption(HMENU menu, int id, const std::string& caption);

}  // namespace ui
