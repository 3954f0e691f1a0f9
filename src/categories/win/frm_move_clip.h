// The category chooser: a small tool window holding a copy of the category
// tree, fully expanded, placed with its bottom-right corner at the pointer
// and inside the work area there. A double click on a category chooses it
// and closes the chooser; with nothing selected the chooser stays open.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "categories/category_tree.h"

namespace categories::win {

class TfrmMoveClip {
 public:
  static constexpr int kEtCategoriesId = 100;

  enum class Mode { MoveClip = 1, DefaultCategory = 2 };

  // Shows the chooser modally over the owner; the category double-clicked,
  // or nullopt when it was closed otherwise. `shown` runs once it is on
  // screen, with its window.
  static std::optional<std::int64_t> Execute(HWND owner, Mode mode, const NodeList& tree,
                                             const std::function<void(HWND)>& shown = nullptr);
};

}  // namespace categories::win
