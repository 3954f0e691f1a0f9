#include "ui/menu.h"

#include <stdexcept>

#include "text/shortcut.h"
#include "text/win/wide.h"

namespace ui {
namespace {

void Append(HMENU menu, const std::vector<MenuItem>& items) {
  for (const auto& item : items) {
    if (item.caption.empty() && item.id == 0 && item.children.empty()) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    std::wstring caption = Widen(item.caption);
    if (!item.shortcut.empty()) caption += L"\t" + Widen(item.shortcut);
    if (item.children.empty()) {
      AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(item.id), caption.c_str());
    } else {
      // With MF_POPUP the id argument carries the submenu handle, so the item's own id is unused;
      // the parent then owns the submenu and destroys it with itself.
      HMENU sub = CreatePopupMenu();
      Append(sub, item.children);
      AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), caption.c_str());
    }
  }
}

void CollectAccelerators(const std::vector<MenuItem>& items, ShortcutScope scope,
                         std::vector<ACCEL>& out) {
  for (const auto& item : items) {
    const bool inScope = scope == ShortcutScope::Selection || item.scope == scope;
    if (!item.shortcut.empty() && inScope) {
      auto s = text::ParseShortcut(item.shortcut);
      if (!s) throw std::logic_error("Bad menu shortcut: " + item.shortcut);
      ACCEL a{};
      a.fVirt = FVIRTKEY | (s->shift ? FSHIFT : 0) | (s->ctrl ? FCONTROL : 0) |
                (s->alt ? FALT : 0);
      a.key = static_cast<WORD>(s->key);
      a.cmd = static_cast<WORD>(item.id);
      out.push_back(a);
    }
    CollectAccelerators(item.children, scope, out);
  }
}

}  // namespace

MenuItem Separator() { return MenuItem{}; }

HMENU BuildMenuBar(const std::vector<MenuItem>& items) {
  HMENU menu = CreateMenu();
  Append(menu, items);
  return menu;
}

HMENU BuildPopupMenu(const std::vector<MenuItem>& items) {
  HMENU menu = CreatePopupMenu();
  Append(menu, items);
  return menu;
}

HACCEL BuildAccelerators(const std::vector<MenuItem>& items, ShortcutScope scope) {
  std::vector<ACCEL> accels;
  CollectAccelerators(items, scope, accels);
  if (accels.empty()) return nullptr;
  return CreateAcceleratorTableW(accels.data(), static_cast<int>(accels.size()));
}

// FALSE below finds the item by command id, in submenus too. The whole text is replaced, so a
// shortcut after the tab goes unless caption repeats it.
void SetMenuCaption(HMENU menu, int id, const std::string& caption) {
  std::wstring text = Widen(caption);
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_STRING;
  info.dwTypeData = text.data();
  SetMenuItemInfoW(menu, static_cast<UINT>(id), FALSE, &info);
}

}  // namespace ui
