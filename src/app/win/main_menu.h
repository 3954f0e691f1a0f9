// The layout of the menus: captions and shortcuts of the main menu, the
// tray menu and the context menus, naming the commands that each part of the
// program declares beside its entries of the command table.
#pragma once

#include <vector>

#include "ui/menu.h"

namespace app {

std::vector<ui::MenuItem> MainMenuItems();
std::vector<ui::MenuItem> TrayMenuItems();
// The context menus of the category tree (CatPop) and the clip list (DetPop).
std::vector<ui::MenuItem> CatPopItems();
std::vector<ui::MenuItem> DetPopItems();
// The context menu of the clip editor and the picture (ViewerPop).
std::vector<ui::MenuItem> ViewerPopItems();

}  // namespace app
