// The "&" keys of every menu the program builds, read back from the real
// menus: within one menu level no two items may share a key, or the key
// only moves between them and Enter is needed to choose.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "app/win/main_menu.h"
#include "ui/menu.h"

namespace {

// The key a caption underlines, upper-cased; 0 without one ("&&" is a
// plain "&").
wchar_t MnemonicOf(const std::wstring& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != L'&') continue;
    if (caption[i + 1] == L'&') {
      ++i;
      continue;
    }
    return static_cast<wchar_t>(std::towupper(caption[i + 1]));
  }
  return 0;
}

std::wstring CaptionAt(HMENU menu, int position) {
  wchar_t buffer[256] = {};
  GetMenuStringW(menu, static_cast<UINT>(position), buffer, 256, MF_BYPOSITION);
  std::wstring caption = buffer;
  // The shortcut text after a tab is not part of the caption's keys.
  if (const std::size_t tab = caption.find(L'\t'); tab != std::wstring::npos)
    caption.resize(tab);
  return caption;
}

// Every pair of items of one level that share a key, as "menu: a / b";
// submenus are checked as levels of their own.
void CollectClashes(HMENU menu, const std::string& path, std::vector<std::string>& clashes,
                    int& items) {
  std::map<wchar_t, std::wstring> seen;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    const std::wstring caption = CaptionAt(menu, i);
    if (caption.empty()) continue;  // a separator
    ++items;
    if (const wchar_t key = MnemonicOf(caption)) {
      const auto [it, fresh] = seen.emplace(key, caption);
      if (!fresh)
        clashes.push_back(path + ": " + std::string(it->second.begin(), it->second.end()) +
                          " / " + std::string(caption.begin(), caption.end()));
    }
    if (HMENU sub = GetSubMenu(menu, i))
      CollectClashes(sub, path + " > " + std::string(caption.begin(), caption.end()), clashes,
                     items);
  }
}

int ItemsIn(const std::vector<ui::MenuItem>& items) {
  int count = 0;
  for (const ui::MenuItem& item : items)
    if (!item.caption.empty()) count += 1 + ItemsIn(item.children);
  return count;
}

struct Menu {
  const char* name;
  std::vector<ui::MenuItem> (*items)();
  bool bar;
};

const Menu kMenus[] = {
    {"main menu", app::MainMenuItems, true},
    {"tray menu", app::TrayMenuItems, false},
    {"category pop-up", app::CatPopItems, false},
    {"clip list pop-up", app::DetPopItems, false},
    {"viewer pop-up", app::ViewerPopItems, false},
};

TEST(MenuKeysTest, NoTwoItemsOfOneMenuShareTheirKey) {
  for (const Menu& table : kMenus) {
    HMENU menu = table.bar ? ui::BuildMenuBar(table.items()) : ui::BuildPopupMenu(table.items());
    ASSERT_NE(menu, nullptr) << table.name;
    std::vector<std::string> clashes;
    int items = 0;
    CollectClashes(menu, table.name, clashes, items);
    DestroyMenu(menu);
    EXPECT_EQ(items, ItemsIn(table.items())) << table.name;  // every caption was read
    EXPECT_TRUE(clashes.empty()) << ::testing::PrintToString(clashes);
  }
}

}  // namespace
