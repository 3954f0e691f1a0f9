// The category chooser on screen: the whole tree expanded, placed with its
// bottom-right corner at the pointer, and a double click on a category
// (never on the empty space below them) choosing it.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "categories/category_tree.h"
#include "categories/win/frm_move_clip.h"
#include "ui/dpi.h"

namespace {

using categories::MakeNode;
using categories::NodeIcon;
using categories::win::TfrmMoveClip;

// root(0)[Stashling(2, default), Work(5, collapsed)[Deep(8)], Trash(1)]
categories::NodeList Sample() {
  // The root and the default category share the caption "Stashling", so a search by text stops at
  // the root. The tests therefore look up only "Deep", "Work" and "Trash", which occur once each.
  categories::TreeNode root = MakeNode("Stashling", 0, 0, NodeIcon::Root);
  categories::TreeNode work = MakeNode("Work", 5, 0, NodeIcon::Normal);
  work.children.push_back(MakeNode("Deep", 8, 5, NodeIcon::Normal));
  root.children = {MakeNode("Stashling", 2, 0, NodeIcon::Default), work,
                   MakeNode("Trash", 1, 0, NodeIcon::Trash)};
  root.expanded = true;
  return {root};
}

// Searches depth first: an item's whole branch is tried before its next sibling. A null item ends
// the recursion, so a leaf needs no check of its own, and null comes back when no caption matches.
HTREEITEM FindItem(HWND tree, HTREEITEM item, const std::wstring& text) {
  for (; item; item = TreeView_GetNextSibling(tree, item)) {
    wchar_t buffer[64] = L"";
    TVITEMW query{};
    query.mask = TVIF_TEXT;
    query.hItem = item;
    query.pszText = buffer;
    query.cchTextMax = 64;
    TreeView_GetItem(tree, &query);
    if (text == buffer) return item;
    if (HTREEITEM found = FindItem(tree, TreeView_GetChild(tree, item), text)) return found;
  }
  return nullptr;
}

// A double click at the screen point, the pointer moved there first as a
// hand would.
void DoubleClickAt(HWND tree, POINT screen) {
  SetCursorPos(screen.x, screen.y);
  POINT client = screen;
  ScreenToClient(tree, &client);
  // Posted, not sent, so the clicks wait in the queue for the dialog's message loop. Mouse
  // messages carry client coordinates, hence the conversion from the screen point.
  PostMessageW(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(client.x, client.y));
  PostMessageW(tree, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
}

// Gives the middle of the label in screen coordinates. An item inside a collapsed branch has no
// rectangle, so "Deep" yields the far-off point (-1000, -1000) unless the chooser has expanded
// Work.
POINT ItemPoint(HWND tree, const std::wstring& text) {
  RECT r{};
  HTREEITEM item = FindItem(tree, TreeView_GetRoot(tree), text);
  if (!item || !TreeView_GetItemRect(tree, item, &r, TRUE)) return {-1000, -1000};
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(tree, &p);
  return p;
}

std::optional<std::int64_t> Choose(const std::function<void(HWND dialog, HWND tree)>& drive) {
  return TfrmMoveClip::Execute(nullptr, TfrmMoveClip::Mode::MoveClip, Sample(), [&](HWND dialog) {
    drive(dialog, GetDlgItem(dialog, TfrmMoveClip::kEtCategoriesId));
  });
}

TEST(CategoryChooser, ADoubleClickOnACategoryChoosesIt) {
  const struct {
    const char* what;
    std::function<void(HWND, HWND)> drive;
    std::optional<std::int64_t> chosen;
  } cases[] = {
      {"a category the model had collapsed",
       [](HWND, HWND tree) { DoubleClickAt(tree, ItemPoint(tree, L"Deep")); }, 8},
      {"Trash", [](HWND, HWND tree) { DoubleClickAt(tree, ItemPoint(tree, L"Trash")); }, 1},
      {"empty space first: the chooser stays open",
       [](HWND, HWND tree) {
         RECT r{};
         GetWindowRect(tree, &r);
         // Eight pixels above the tree's lower edge lies below the last row. Both double clicks
         // are queued in order, so a chooser that closed on the first could not return Work's 5.
         DoubleClickAt(tree, {r.left + 40, r.bottom - 8});
         DoubleClickAt(tree, ItemPoint(tree, L"Work"));
       },
       5},
      {"Esc", [](HWND dialog, HWND) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); },
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Choose(c.drive), c.chosen);
  }
}

TEST(CategoryChooser, EndsAtThePointerInItsDesignedSize) {
  SetCursorPos(600, 500);
  RECT window{}, client{};
  // The rectangles are taken while the dialog exists, since it is gone once Execute returns. The
  // posted cancel then ends the modal loop.
  Choose([&](HWND dialog, HWND) {
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  // The right and bottom of a window rectangle are exclusive, so they equal the pointer position
  // itself.
  EXPECT_EQ(window.right, 600);
  EXPECT_EQ(window.bottom, 500);
  const ui::Dpi dpi = ui::Dpi::System();
  EXPECT_EQ(client.right, dpi.Scale(150));
  EXPECT_EQ(client.bottom, dpi.Scale(155));
}

}  // namespace
