// The category tree on screen: a comctl32 tree view showing a
// categories::NodeList, with the four category icons, dragging a category
// onto another, and the hooks the main window wires to its commands.
//
// Message handling stays in this class through two subclass procedures
// (SetWindowSubclass): one on the tree view itself (mouse, keys, cursor,
// the drag) and one on the tree view's parent, which sees the tree's
// WM_NOTIFY notifications first (selection change, start of a drag, label
// edits, right click, expansion) and then passes them on, so the parent
// still receives every notification. The parent forwards nothing.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "categories/category_tree.h"
#include "ui/window.h"

namespace categories::win {

struct ImageListTraits {
  static void Close(HIMAGELIST h) { ImageList_Destroy(h); }
};
using UniqueImageList = ui::UniqueHandle<HIMAGELIST, ImageListTraits>;

class CategoryTreeView {
 public:
  CategoryTreeView() = default;
  ~CategoryTreeView();
  CategoryTreeView(const CategoryTreeView&) = delete;
  CategoryTreeView& operator=(const CategoryTreeView&) = delete;

  // Takes over a tree view its parent created (the main window's
  // etCategories): icons, subclassing, no in-place label editing.
  void Attach(HWND tree);
  // Creates a tree view as a child of the parent and attaches it; the
  // owner places it with MoveWindow.
  HWND Create(HWND parent, int controlId);
  // Removes the subclasses; the control stays as it is.
  void Detach();
  HWND Handle() const { return tree_; }

  // Replaces every node with the model's, expanded states included. No
  // selection-change hook runs while the tree is rebuilt; afterwards no
  // node is selected.
  void Load(const NodeList& tree);
  // The tree as shown: names, ids, columns, icons, order, expanded states.
  NodeList ReadModel() const;

  std::optional<std::int64_t> FocusedId() const;
  // Focuses (selects) the first node with the id and scrolls it into view.
  bool SelectById(std::int64_t id);
  bool SetIcon(std::int64_t id, NodeIcon icon);
  bool Rename(std::int64_t id, const std::string& name);
  // Adds the node, with its children, as the parent's last child.
  bool AddChild(std::int64_t parentId, const TreeNode& node);
  // Expands the node's parents and selects it, as the user would find it.
  bool Reveal(std::int64_t id);
  // When the node held the focus, the control focuses another node and the
  // selection hook runs for it.
  bool RemoveNode(std::int64_t id);
  // Moves the node with its subtree to be the target's last child and sets
  // its parent column; the focus stays on the node it was on, without a
  // selection-change hook.
  bool MoveNode(std::int64_t id, std::int64_t targetId);
  void ExpandAll();

  // The node whose row is under the screen point.
  std::optional<std::int64_t> HitTest(POINT screen) const;
  // The drop-target highlight; nullopt takes it away.
  void SetDropHighlight(std::optional<std::int64_t> id);
  // For clips dragged from the clip list: highlights the node under the
  // point when it takes clips from the category shown and returns its id.
  std::optional<std::int64_t> UpdateClipDrag(POINT screen,
                                             std::optional<std::int64_t> currentCategoryId);
  void EndClipDrag() { SetDropHighlight(std::nullopt); }

  // Expand a node when it gets selected (the AutoExpand setting).
  void SetAutoExpand(bool on) { autoExpand_ = on; }
  void SetFont(const std::string& face, int pointSize);

  bool IsDragging() const { return dragging_; }
  HTREEITEM ItemOf(std::int64_t id) const;
  HIMAGELIST Images() const { return images_.Get(); }
  static int ImageIndex(NodeIcon icon) { return static_cast<int>(icon); }

  // Hooks. Each runs on the GUI thread; an exception it throws is shown by
  // the general error handler.
  std::function<void(std::optional<std::int64_t> id)> onSelectionChanged;
  std::function<void(std::int64_t id)> onRenameRequest;  // F2 released on a node
  std::function<void(std::int64_t draggedId, std::int64_t targetId)> onCategoryDrop;
  std::function<void(bool dragging)> onDragStateChanged;
  // Right click or the context-menu key; the node under the pointer has
  // been focused already.
  std::function<void(POINT screen)> onContextMenu;
  std::function<void()> onEnter;  // the tree gets the keyboard focus
  // A click on the node that was selected already (no selection change
  // follows it).
  std::function<void(std::int64_t id)> onSelectedClicked;

 private:
  struct ItemData {
    std::int64_t id = 0;
    std::string idText;
    std::string parentText;
    bool expanded = false;  // kept for leaves, which the control cannot expand
  };

  static LRESULT CALLBACK TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR subclassId, DWORD_PTR refData);
  static LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR subclassId, DWORD_PTR refData);
  bool OnTreeMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnNotify(const NMHDR* header, LRESULT& result);

  const ItemData* DataOf(HTREEITEM item) const;
  ItemData* DataOf(HTREEITEM item);
  std::int64_t IdOf(HTREEITEM item) const;
  IdPath PathOf(HTREEITEM item) const;
  HTREEITEM InsertSubtree(HTREEITEM parent, const TreeNode& node);
  void ApplyExpanded(HTREEITEM item, const TreeNode& node);
  TreeNode ReadSubtree(HTREEITEM item) const;
  std::string ItemText(HTREEITEM item) const;
  HTREEITEM ItemAt(POINT client, bool labelOnly) const;
  std::int64_t TrashIdShown() const;
  void ShowDropTarget(HTREEITEM item);

  void BeginDrag(HTREEITEM item, POINT client);
  void DragOver(POINT client);
  void EndDrag(bool drop);

  HWND tree_ = nullptr;
  HWND parent_ = nullptr;
  bool owned_ = false;  // made by Create: destroyed with this object
  UniqueImageList images_;
  ui::UniqueFont font_;
  std::unordered_map<LPARAM, ItemData> data_;
  LPARAM nextKey_ = 1;
  bool quiet_ = false;  // no selection hook while the tree is rebuilt
  bool autoExpand_ = false;

  bool dragging_ = false;
  HTREEITEM pressedSelected_ = nullptr;  // the selected node the left button went down on
  HTREEITEM dragItem_ = nullptr;
  IdPath dragPath_;
  std::int64_t dragTrashId_ = 0;
  HTREEITEM dropTarget_ = nullptr;
  UniqueImageList dragImage_;
};

}  // namespace categories::win
