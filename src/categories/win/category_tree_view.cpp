#include "categories/win/category_tree_view.h"

#include <windowsx.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "text/win/wide.h"
#include "ui/dpi.h"
#include "ui/gdi.h"

namespace categories::win {

namespace {

// Windows tells subclasses apart by procedure and id together, so tree and parent can share this
// id: their procedures differ.
constexpr UINT_PTR kSubclassId = 0x5CA7;
// At 96 DPI.
constexpr int kIconSize = 16;  // the icons are drawn for this square
// Pixels of exactly this colour become transparent in the image list, so no icon may be drawn with
// it.
constexpr COLORREF kMaskColor = RGB(255, 0, 255);
// Distance from the top or bottom edge within which a drag scrolls the tree.
constexpr int kScrollZone = 8;

using UniquePen = ui::UniqueHandle<HPEN, ui::GdiTraits>;


// Points are on the 16 by 16 icon grid, and Polygon closes the outline from the last point to the
// first. The selections are declared after brush and pen and are therefore destroyed before them;
// GDI does not delete an object that is still selected into a DC.
void Shape(HDC dc, std::initializer_list<POINT> points, COLORREF fill, COLORREF edge) {
  ui::UniqueBrush brush(CreateSolidBrush(fill));
  UniquePen pen(CreatePen(PS_SOLID, 1, edge));
  ui::SelectedObject useBrush(dc, brush.Get());
  ui::SelectedObject usePen(dc, pen.Get());
  Polygon(dc, points.begin(), static_cast<int>(points.size()));
}

// Drawn as a polygon, the right and bottom edges lie on the given coordinates, where GDI's
// Rectangle would stop one short. A right edge of 15 is thus the last column of the grid.
void Box(HDC dc, int left, int top, int right, int bottom, COLORREF fill, COLORREF edge) {
  Shape(dc, {{left, top}, {right, top}, {right, bottom}, {left, bottom}}, fill, edge);
}

// LineTo leaves out its end point: at 16 pixels, a stroke from x 5 to x 10 colours columns 5 to 9.
void Stroke(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
  UniquePen pen(CreatePen(PS_SOLID, 1, color));
  ui::SelectedObject usePen(dc, pen.Get());
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// The whole store: a clipboard with a sheet on it.
void DrawRoot(HDC dc) {
  Box(dc, 2, 2, 13, 15, RGB(184, 134, 78), RGB(112, 74, 32));
  Box(dc, 4, 4, 11, 14, RGB(255, 255, 255), RGB(150, 150, 150));
  Box(dc, 5, 1, 10, 4, RGB(205, 205, 205), RGB(90, 90, 90));
  for (int y : {7, 9, 11}) Stroke(dc, 5, y, 10, y, RGB(110, 110, 110));
}

// A category: a yellow folder.
void DrawFolder(HDC dc) {
  const COLORREF edge = RGB(150, 110, 20);
  Shape(dc, {{1, 3}, {6, 3}, {7, 5}, {1, 5}}, RGB(228, 178, 58), edge);
  Box(dc, 1, 5, 15, 13, RGB(250, 212, 92), edge);
}

// The default category: an open book on a blue cover.
void DrawOpenBook(HDC dc) {
  Shape(dc, {{0, 6}, {7, 8}, {8, 8}, {15, 6}, {15, 14}, {8, 15}, {7, 15}, {0, 14}},
        RGB(40, 82, 172), RGB(20, 40, 100));
  const COLORREF page = RGB(255, 255, 255), pageEdge = RGB(110, 110, 110);
  Shape(dc, {{1, 4}, {7, 6}, {7, 14}, {1, 12}}, page, pageEdge);
  Shape(dc, {{8, 6}, {14, 4}, {14, 12}, {8, 14}}, page, pageEdge);
  const COLORREF ink = RGB(90, 90, 170);
  Stroke(dc, 2, 7, 6, 8, ink);
  Stroke(dc, 2, 9, 6, 10, ink);
  Stroke(dc, 9, 8, 13, 7, ink);
  Stroke(dc, 9, 10, 13, 9, ink);
}

// Trash: a grey bin with its lid.
void DrawTrash(HDC dc) {
  const COLORREF edge = RGB(70, 70, 70);
  Box(dc, 6, 1, 9, 3, RGB(160, 160, 160), edge);
  Box(dc, 2, 3, 13, 5, RGB(192, 192, 192), edge);
  Shape(dc, {{3, 5}, {12, 5}, {11, 15}, {4, 15}}, RGB(170, 170, 170), edge);
  for (int x : {5, 7, 9}) Stroke(dc, x, 7, x, 13, RGB(95, 95, 95));
}

// The four icons in NodeIcon order, `size` pixels square.
UniqueImageList MakeCategoryImages(int size) {
  // The mask is what carries transparency here, since the 24-bit bitmap drawn below has no alpha
  // channel. Room for four images is reserved, one per drawing function.
  UniqueImageList images(ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 4, 0));
  if (!images) return images;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  ui::UniqueBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  ui::UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
  // Without a drawing surface the caller gets a valid list with no images in it.
  if (!bitmap || !dc) return images;
  // The order of this list sets the image indexes, which ReadSubtree casts straight back to
  // NodeIcon. Reordering it, or the enum alone, would give nodes the wrong icons.
  for (void (*draw)(HDC) : {DrawRoot, DrawFolder, DrawOpenBook, DrawTrash}) {
    {
      // One bitmap serves for all icons, so each round first covers the previous drawing with the
      // mask colour. The inner block ends the selection before ImageList_AddMasked, which needs a
      // bitmap that is not selected into a DC.
      ui::SelectedObject useBitmap(dc.Get(), bitmap.Get());
      ui::UniqueBrush background(CreateSolidBrush(kMaskColor));
      const RECT all{0, 0, size, size};
      FillRect(dc.Get(), &all, background.Get());
      ui::ScaledDrawing scaled(dc.Get(), kIconSize, size);
      draw(dc.Get());
    }
    ImageList_AddMasked(images.Get(), bitmap.Get(), kMaskColor);
  }
  return images;
}

// The selected node of a tree without the keyboard focus: the highlight
// colour paled over the window colour. Clearly visible, and still unlike
// the focused selection. (The control's own grey is nearly white.)
COLORREF UnfocusedSelectionColour() {
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  // Two parts highlight to three parts window, per channel: a highlight value of 120 over a window
  // value of 255 gives (240 + 765) / 5 = 201.
  auto mix = [](int high, int back) { return (high * 2 + back * 3) / 5; };
  return RGB(mix(GetRValue(highlight), GetRValue(window)),
             mix(GetGValue(highlight), GetGValue(window)),
             mix(GetBValue(highlight), GetBValue(window)));
}

// Turns drawing off while many items change, and repaints once.
class RedrawOff {
 public:
  // Keep this object in a scope around the changes. Its destructor turns drawing on again on early
  // returns too, and invalidates the whole control because changes made meanwhile were not
  // painted.
  explicit RedrawOff(HWND hwnd) : hwnd_(hwnd) { SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0); }
  ~RedrawOff() {
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  // A copy would turn drawing back on when the first of the two is destroyed, in the middle of the
  // changes.
  RedrawOff(const RedrawOff&) = delete;
  RedrawOff& operator=(const RedrawOff&) = delete;

 private:
  HWND hwnd_;
};

// Calls f for every item from `first` on, in display order, until it
// returns true; returns the item it stopped at.
template <typename F>
HTREEITEM FindItem(HWND tree, HTREEITEM first, F f) {
  // Depth first, with a parent before its children. The walk covers `first`, its later siblings
  // and all their descendants, so starting at an inner item does not limit it to that item's own
  // branch.
  for (HTREEITEM item = first; item; item = TreeView_GetNextSibling(tree, item)) {
    if (f(item)) return item;
    if (HTREEITEM found = FindItem(tree, TreeView_GetChild(tree, item), f)) return found;
  }
  return nullptr;
}

}  // namespace

CategoryTreeView::~CategoryTreeView() {
  // Detach clears both tree_ and owned_, so the handle is saved first. Destroying the window only
  // after Detach keeps its last messages away from this half-destroyed object. A tree that was
  // merely attached is left to its owner.
  HWND owned = owned_ ? tree_ : nullptr;
  Detach();
  if (owned && IsWindow(owned)) DestroyWindow(owned);
}

void CategoryTreeView::Attach(HWND tree) {
  // Lets go of any earlier tree first, so that no subclass on the old windows still points here.
  Detach();
  tree_ = tree;
  parent_ = GetParent(tree);
  // The control does not take ownership of a normal image list, so images_ has to live as long as
  // the tree uses it.
  images_ = MakeCategoryImages(ui::Dpi::Of(tree).Scale(kIconSize));
  TreeView_SetImageList(tree_, images_.Get(), TVSIL_NORMAL);
  SetWindowSubclass(tree_, &CategoryTreeView::TreeProc, kSubclassId,
                    reinterpret_cast<DWORD_PTR>(this));
  if (parent_) {
    SetWindowSubclass(parent_, &CategoryTreeView::ParentProc, kSubclassId,
                      reinterpret_cast<DWORD_PTR>(this));
  }
}

HWND CategoryTreeView::Create(HWND parent, int controlId) {
  HWND tree = ui::CreateChild(WC_TREEVIEWW, L"",
                              WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                                  TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                              WS_EX_CLIENTEDGE, parent, controlId);
  Attach(tree);
  // Must follow Attach, whose call to Detach resets owned_ to false.
  owned_ = true;
  return tree;
}

void CategoryTreeView::Detach() {
  // A running drag is cancelled while tree_ is still set, since EndDrag needs the handle to take
  // off the highlight and release the capture.
  if (dragging_) EndDrag(false);
  if (tree_) {
    RemoveWindowSubclass(tree_, &CategoryTreeView::TreeProc, kSubclassId);
    // The control gives up the image list before images_ destroys it. IsWindow covers a tree
    // window that is already gone.
    if (IsWindow(tree_)) TreeView_SetImageList(tree_, nullptr, TVSIL_NORMAL);
  }
  if (parent_) RemoveWindowSubclass(parent_, &CategoryTreeView::ParentProc, kSubclassId);
  images_.Reset();
  tree_ = nullptr;
  parent_ = nullptr;
  owned_ = false;
  data_.clear();
}

// ---- Model in and out -------------------------------------------------------

void CategoryTreeView::Load(const NodeList& tree) {
  if (!tree_) return;
  // Emptying and refilling the control can change its selection. With quiet_ set, OnNotify does
  // not report that as a choice by the user, so a caller that wants a category selected must
  // select it afterwards.
  ui::FlagScope quiet(quiet_);
  RedrawOff redraw(tree_);
  // Deleting items sends TVN_DELETEITEM for them, which erases their entries from data_; the clear
  // that follows removes whatever is left.
  TreeView_DeleteAllItems(tree_);
  data_.clear();
  for (const TreeNode& node : tree) {
    // Expansion is a second pass because an item can only be expanded once it has children.
    if (HTREEITEM item = InsertSubtree(TVI_ROOT, node)) ApplyExpanded(item, node);
  }
}

// Names, icons, order and the expanded state of parents come from the control, ids and stored
// texts from data_. Without a tree the result is empty, which a caller about to save it cannot
// tell from a tree without nodes.
NodeList CategoryTreeView::ReadModel() const {
  NodeList tree;
  if (!tree_) return tree;
  for (HTREEITEM item = TreeView_GetRoot(tree_); item; item = TreeView_GetNextSibling(tree_, item))
    tree.push_back(ReadSubtree(item));
  return tree;
}

HTREEITEM CategoryTreeView::InsertSubtree(HTREEITEM parent, const TreeNode& node) {
  // Keys count upwards and are not reused here, so a reinserted node cannot pick up the entry of a
  // deleted one.
  const LPARAM key = nextKey_++;
  // The entry is stored before the item exists, so a lookup works from the moment the item is in
  // the tree. If the insertion fails, the entry is taken out again and the node's children are
  // skipped.
  data_[key] = ItemData{node.id, node.idText, node.parentText, node.expanded};
  std::wstring text = Widen(node.name);
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  insert.item.pszText = text.data();
  // Both image fields are set; with iImage alone, the node would show a different icon while
  // selected.
  insert.item.iImage = insert.item.iSelectedImage = ImageIndex(node.icon);
  insert.item.lParam = key;
  auto item = reinterpret_cast<HTREEITEM>(
      SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  if (!item) {
    data_.erase(key);
    return nullptr;
  }
  for (const TreeNode& child : node.children) InsertSubtree(item, child);
  return item;
}

void CategoryTreeView::ApplyExpanded(HTREEITEM item, const TreeNode& node) {
  // Walks control and model side by side, pairing children by position. This relies on
  // InsertSubtree having just appended them in the same order.
  HTREEITEM child = TreeView_GetChild(tree_, item);
  if (child && node.expanded) TreeView_Expand(tree_, item, TVE_EXPAND);
  for (const TreeNode& childNode : node.children) {
    if (!child) break;
    ApplyExpanded(child, childNode);
    child = TreeView_GetNextSibling(tree_, child);
  }
}

TreeNode CategoryTreeView::ReadSubtree(HTREEITEM item) const {
  TreeNode node;
  node.name = ItemText(item);
  if (const ItemData* data = DataOf(item)) {
    node.id = data->id;
    node.idText = data->idText;
    node.parentText = data->parentText;
    node.expanded = data->expanded;
  }
  TVITEMW image{};
  image.mask = TVIF_HANDLE | TVIF_IMAGE;
  image.hItem = item;
  SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&image));
  // An index outside the known icons, including a negative one, reads back as a normal category.
  node.icon = image.iImage >= 0 && image.iImage <= ImageIndex(NodeIcon::Trash)
                  ? static_cast<NodeIcon>(image.iImage)
                  : NodeIcon::Normal;
  HTREEITEM child = TreeView_GetChild(tree_, item);
  // A leaf cannot be expanded in the control; its flag is the one kept.
  if (child)
    node.expanded = (TreeView_GetItemState(tree_, item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  for (; child; child = TreeView_GetNextSibling(tree_, child))
    node.children.push_back(ReadSubtree(child));
  return node;
}

std::string CategoryTreeView::ItemText(HTREEITEM item) const {
  std::vector<wchar_t> buffer(128);
  for (;;) {
    TVITEMW query{};
    query.mask = TVIF_HANDLE | TVIF_TEXT;
    query.hItem = item;
    query.pszText = buffer.data();
    query.cchTextMax = static_cast<int>(buffer.size());
    buffer[0] = L'\0';
    SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
    // The control may hand back its own buffer instead of filling ours.
    const wchar_t* text = query.pszText ? query.pszText : buffer.data();
    const std::wstring got(text);
    // A text that fills the buffer may have been cut off, so it is read again with twice the room.
    // With 128 characters of buffer, a text of 126 is accepted (127 < 128), while one of 127 goes
    // round again with 256. At 65536 the text is taken as it is, which ends the loop.
    if (got.size() + 1 < buffer.size() || buffer.size() >= 65536) return Narrow(got);
    buffer.resize(buffer.size() * 2);
  }
}

// ---- Finding items ----------------------------------------------------------

const CategoryTreeView::ItemData* CategoryTreeView::DataOf(HTREEITEM item) const {
  if (!item) return nullptr;
  TVITEMW query{};
  query.mask = TVIF_HANDLE | TVIF_PARAM;
  query.hItem = item;
  if (!SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query))) return nullptr;
  // Null means no item, a failed query or a key without an entry. Callers test for this, as IdOf
  // alone would turn it into id 0.
  const auto it = data_.find(query.lParam);
  return it == data_.end() ? nullptr : &it->second;
}

CategoryTreeView::ItemData* CategoryTreeView::DataOf(HTREEITEM item) {
  // Shares the const lookup. Casting const away is valid because this overload is only called on a
  // non-const object.
  return const_cast<ItemData*>(static_cast<const CategoryTreeView*>(this)->DataOf(item));
}

std::int64_t CategoryTreeView::IdOf(HTREEITEM item) const {
  const ItemData* data = DataOf(item);
  return data ? data->id : 0;
}

IdPath CategoryTreeView::PathOf(HTREEITEM item) const {
  IdPath path;
  // Climbs from the item and puts each id in front, so the path runs from the top-level node down:
  // item 9 below 5 below 1 gives {1, 5, 9}.
  for (; item; item = TreeView_GetParent(tree_, item)) path.insert(path.begin(), IdOf(item));
  return path;
}

HTREEITEM CategoryTreeView::ItemOf(std::int64_t id) const {
  if (!tree_) return nullptr;
  // A linear walk over the items; should an id occur twice, the first in display order wins.
  return FindItem(tree_, TreeView_GetRoot(tree_), [&](HTREEITEM item) {
    const ItemData* data = DataOf(item);
    return data && data->id == id;
  });
}

HTREEITEM CategoryTreeView::ItemAt(POINT client, bool labelOnly) const {
  TVHITTESTINFO hit{};
  hit.pt = client;
  HTREEITEM item = TreeView_HitTest(tree_, &hit);
  // With labelOnly just the icon and text count, which is where the hand pointer shows. Otherwise
  // the whole row counts, with its indent, button and the space to the right. The empty area below
  // the last row gives null either way.
  const UINT wanted = labelOnly
                          ? TVHT_ONITEM
                          : TVHT_ONITEM | TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON | TVHT_ONITEMRIGHT;
  return item && (hit.flags & wanted) ? item : nullptr;
}

std::int64_t CategoryTreeView::TrashIdShown() const {
  // Trash is recognised by its icon, not by name or id, so the answer depends on the images set by
  // Load and SetIcon. 0 means that no node shows the Trash icon.
  HTREEITEM trash = FindItem(tree_, TreeView_GetRoot(tree_), [&](HTREEITEM item) {
    TVITEMW query{};
    query.mask = TVIF_HANDLE | TVIF_IMAGE;
    query.hItem = item;
    SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
    return query.iImage == ImageIndex(NodeIcon::Trash);
  });
  return trash ? IdOf(trash) : 0;
}

// ---- Changing single nodes --------------------------------------------------

std::optional<std::int64_t> CategoryTreeView::FocusedId() const {
  if (!tree_) return std::nullopt;
  // "Focused" means the selected node, whether or not the tree has the keyboard focus.
  HTREEITEM item = TreeView_GetSelection(tree_);
  if (!item || !DataOf(item)) return std::nullopt;
  return IdOf(item);
}

bool CategoryTreeView::SelectById(std::int64_t id) {
  HTREEITEM item = ItemOf(id);
  if (!item) return false;
  // Showing the item scrolls sideways to the end of a long name; only the
  // rows should move, so the names keep their left edge (and the root its icon).
  const int sideways = GetScrollPos(tree_, SB_HORZ);
  TreeView_SelectItem(tree_, item);
  TreeView_EnsureVisible(tree_, item);
  if (GetScrollPos(tree_, SB_HORZ) != sideways)
    SendMessageW(tree_, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, sideways), 0);
  return true;
}

bool CategoryTreeView::SetIcon(std::int64_t id, NodeIcon icon) {
  HTREEITEM item = ItemOf(id);
  if (!item) return false;
  TVITEMW change{};
  change.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  change.hItem = item;
  change.iImage = change.iSelectedImage = ImageIndex(icon);
  return SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change)) != 0;
}

bool CategoryTreeView::Rename(std::int64_t id, const std::string& name) {
  HTREEITEM item = ItemOf(id);
  if (!item) return false;
  std::wstring text = Widen(name);
  TVITEMW change{};
  change.mask = TVIF_HANDLE | TVIF_TEXT;
  change.hItem = item;
  // Only the label changes; id and stored texts in data_ stay. ReadModel will return the new name
  // because it reads names from the control.
  change.pszText = text.data();
  return SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change)) != 0;
}

bool CategoryTreeView::AddChild(std::int64_t parentId, const TreeNode& node) {
  HTREEITEM parent = ItemOf(parentId);
  if (!parent) return false;
  // The node and its descendants go in as the parent's last child. The parent itself is not
  // expanded here.
  HTREEITEM item = InsertSubtree(parent, node);
  if (!item) return false;
  ApplyExpanded(item, node);
  return true;
}

bool CategoryTreeView::Reveal(std::int64_t id) {
  HTREEITEM item = ItemOf(id);
  if (!item) return false;
  // Expanded in the control and so in the model the tree is saved from.
  for (HTREEITEM parent = TreeView_GetParent(tree_, item); parent;
       parent = TreeView_GetParent(tree_, parent)) {
    TreeView_Expand(tree_, parent, TVE_EXPAND);
    if (ItemData* data = DataOf(parent)) data->expanded = true;
  }
  TreeView_SelectItem(tree_, item);
  TreeView_EnsureVisible(tree_, item);
  return true;
}

bool CategoryTreeView::RemoveNode(std::int64_t id) {
  HTREEITEM item = ItemOf(id);
  // The control deletes the descendants too, and a TVN_DELETEITEM for each clears its entry in
  // data_. quiet_ is not set, so a change of selection caused by this reaches onSelectionChanged.
  return item && TreeView_DeleteItem(tree_, item);
}

bool CategoryTreeView::MoveNode(std::int64_t id, std::int64_t targetId) {
  HTREEITEM item = ItemOf(id);
  HTREEITEM target = ItemOf(targetId);
  if (!item || !target) return false;
  // Climbing from the target must not meet the moved item. Moving 5 onto 9, where 9 lies below 5,
  // reaches 5 and is refused, as is moving a node onto itself. This also guarantees that the
  // target's handle outlives the deletion below.
  for (HTREEITEM up = target; up; up = TreeView_GetParent(tree_, up)) {
    if (up == item) return false;  // never below itself
  }
  // Where the focus was inside the moved branch, it goes along.
  std::optional<std::int64_t> focusInside;
  for (HTREEITEM up = TreeView_GetSelection(tree_); up; up = TreeView_GetParent(tree_, up)) {
    if (up == item) {
      focusInside = FocusedId();
      break;
    }
  }
  // The control cannot move an item, so the branch is copied to a model, deleted and inserted
  // again as the target's last child. The copy must come before the deletion. Dropping a node on
  // its present parent therefore moves it to the end of its siblings.
  TreeNode node = ReadSubtree(item);
  node.parentText = std::to_string(targetId);

  ui::FlagScope quiet(quiet_);
  RedrawOff redraw(tree_);
  TreeView_DeleteItem(tree_, item);
  HTREEITEM moved = InsertSubtree(target, node);
  if (!moved) return false;
  ApplyExpanded(moved, node);
  if (focusInside) {
    // The old handles died with the deletion, so the selection is found again by id. The new
    // branch was inserted last and has no later siblings, which confines this search to the
    // branch. quiet_ is still set: the same category stays selected and no callback runs.
    HTREEITEM focus = FindItem(tree_, moved, [&](HTREEITEM i) { return IdOf(i) == *focusInside; });
    if (focus) TreeView_SelectItem(tree_, focus);
  }
  return true;
}

void CategoryTreeView::ExpandAll() {
  if (!tree_) return;
  FindItem(tree_, TreeView_GetRoot(tree_), [&](HTREEITEM item) {
    if (TreeView_GetChild(tree_, item)) TreeView_Expand(tree_, item, TVE_EXPAND);
    // Never stopping the search makes FindItem visit every item.
    return false;
  });
}

std::optional<std::int64_t> CategoryTreeView::HitTest(POINT screen) const {
  if (!tree_) return std::nullopt;
  POINT client = screen;
  ScreenToClient(tree_, &client);
  HTREEITEM item = ItemAt(client, false);
  if (!item || !DataOf(item)) return std::nullopt;
  return IdOf(item);
}

void CategoryTreeView::SetDropHighlight(std::optional<std::int64_t> id) {
  if (!tree_) return;
  ShowDropTarget(id ? ItemOf(*id) : nullptr);
}

void CategoryTreeView::ShowDropTarget(HTREEITEM item) {
  HTREEITEM old = TreeView_GetDropHilight(tree_);
  TreeView_SelectDropTarget(tree_, item);
  // Wine's control keeps the old highlight when asked for none, so it is
  // taken off the item itself as well.
  if (!item && old) TreeView_SetItemState(tree_, old, 0, TVIS_DROPHILITED);
}

std::optional<std::int64_t> CategoryTreeView::UpdateClipDrag(
    POINT screen, std::optional<std::int64_t> currentCategoryId) {
  std::optional<std::int64_t> target = HitTest(screen);
  // A refused target becomes nullopt, which also takes off the highlight, so what the user sees
  // and what the caller gets agree.
  if (target && !CanDropClips(*target, currentCategoryId)) target.reset();
  SetDropHighlight(target);
  return target;
}

void CategoryTreeView::SetFont(const std::string& face, int pointSize) {
  if (!tree_) return;
  ui::UniqueFont font = ui::MakeFont(face, pointSize);
  // If no font can be made, the control keeps the one it has.
  if (!font) return;
  SendMessageW(tree_, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
  font_ = std::move(font);  // the old one is let go only once the control has the new
}

// ---- Dragging a category ----------------------------------------------------

void CategoryTreeView::BeginDrag(HTREEITEM item, POINT client) {
  // The root is the one top-level node and never moves.
  if (dragging_ || !item || !TreeView_GetParent(tree_, item)) return;
  dragItem_ = item;
  // Path and Trash id are taken once and used for every DragOver of this drag.
  dragPath_ = PathOf(item);
  dragTrashId_ = TrashIdShown();
  dropTarget_ = nullptr;
  // The caller owns the image list this returns. If there is none, the drag goes on without a
  // picture.
  dragImage_.Reset(TreeView_CreateDragImage(tree_, item));
  if (dragImage_) {
    POINT screen = client;
    ClientToScreen(tree_, &screen);
    RECT window{};
    GetWindowRect(tree_, &window);
    ImageList_BeginDrag(dragImage_.Get(), 0, 0, 0);
    // The drag image is placed relative to the window's corner, borders included, not to the
    // client area. With a border of 2 pixels, client x 10 becomes 12.
    ImageList_DragEnter(tree_, screen.x - window.left, screen.y - window.top);
  }
  dragging_ = true;
  SetCapture(tree_);
  if (onDragStateChanged) onDragStateChanged(true);
}

void CategoryTreeView::DragOver(POINT client) {
  HTREEITEM target = ItemAt(client, false);
  const bool accepted = target && CanDropCategory(dragPath_, PathOf(target), dragTrashId_);
  // The picture is hidden while the highlight and scroll position change, since repainting beneath
  // it would leave traces. It is shown again below at its new place.
  if (dragImage_) ImageList_DragShowNolock(FALSE);
  HTREEITEM highlight = accepted ? target : nullptr;
  // Touches the highlight only when the target changes. dropTarget_ holds the last accepted item,
  // or null, and is what EndDrag drops on.
  if (highlight != dropTarget_) {
    ShowDropTarget(highlight);
    dropTarget_ = highlight;
  }
  const RECT area = ui::ClientRect(tree_);
  const int scrollZone = ui::Dpi::Of(tree_).Scale(kScrollZone);
  // Scrolls one line for each call, so only while the mouse moves. At 96 DPI and a height of 200,
  // y below 8 scrolls up and y from 192 scrolls down; under capture, positions outside the tree
  // count as well.
  if (client.y < area.top + scrollZone) {
    SendMessageW(tree_, WM_VSCROLL, SB_LINEUP, 0);
  } else if (client.y >= area.bottom - scrollZone) {
    SendMessageW(tree_, WM_VSCROLL, SB_LINEDOWN, 0);
  }
  if (dragImage_) {
    POINT screen = client;
    ClientToScreen(tree_, &screen);
    RECT window{};
    GetWindowRect(tree_, &window);
    ImageList_DragMove(screen.x - window.left, screen.y - window.top);
    ImageList_DragShowNolock(TRUE);
  }
  SetCursor(LoadCursorW(nullptr, accepted ? IDC_ARROW : IDC_NO));
}

void CategoryTreeView::EndDrag(bool drop) {
  if (!dragging_) return;
  dragging_ = false;  // first: releasing the capture comes back here
  // Both ids are read now, before the items are forgotten. The drop callback works with ids
  // because its handler may rebuild the tree.
  const std::int64_t draggedId = IdOf(dragItem_);
  HTREEITEM target = dropTarget_;
  const std::int64_t targetId = target ? IdOf(target) : 0;
  if (dragImage_) {
    ImageList_DragLeave(tree_);
    ImageList_EndDrag();
    dragImage_.Reset();
  }
  ShowDropTarget(nullptr);
  dropTarget_ = nullptr;
  dragItem_ = nullptr;
  dragPath_.clear();
  if (GetCapture() == tree_) ReleaseCapture();
  if (onDragStateChanged) onDragStateChanged(false);
  // Comes last, when capture, picture, highlight and drag state are cleared, so the handler may
  // change the tree or show a window. onDragStateChanged(false) has already run by then.
  if (drop && target && onCategoryDrop) onCategoryDrop(draggedId, targetId);
}

// ---- Messages -----------------------------------------------------------------

LRESULT CALLBACK CategoryTreeView::TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR subclassId, DWORD_PTR refData) {
  auto* self = reinterpret_cast<CategoryTreeView*>(refData);
  // The window is going away, with or without Detach. Both subclasses are removed because they
  // hold a pointer to this object, and the cleared handle keeps later calls and the destructor
  // from using a dead window.
  if (msg == WM_NCDESTROY) {
    RemoveWindowSubclass(hwnd, &CategoryTreeView::TreeProc, subclassId);
    if (self->parent_) {
      RemoveWindowSubclass(self->parent_, &CategoryTreeView::ParentProc, kSubclassId);
    }
    self->dragging_ = false;
    self->tree_ = nullptr;
    self->parent_ = nullptr;
    self->owned_ = false;
    self->data_.clear();
    return DefSubclassProc(hwnd, msg, wParam, lParam);
  }
  LRESULT result = 0;
  // A C++ exception must not travel through the system code that called this procedure, so it is
  // dealt with here and the message counts as handled.
  try {
    if (self->OnTreeMessage(msg, wParam, lParam, result)) return result;
  } catch (...) {
    ui::HandleCurrentException(hwnd);
    return 0;
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK CategoryTreeView::ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                              UINT_PTR subclassId, DWORD_PTR refData) {
  auto* self = reinterpret_cast<CategoryTreeView*>(refData);
  // The parent may hold other controls, so only notifications sent by this tree are looked at; the
  // rest go on to the parent's own handling.
  if (msg == WM_NOTIFY && self->tree_) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->hwndFrom == self->tree_) {
      LRESULT result = 0;
      try {
        if (self->OnNotify(header, result)) return result;
      } catch (...) {
        ui::HandleCurrentException(hwnd);
      }
    }
  } else if (msg == WM_NCDESTROY) {
    RemoveWindowSubclass(hwnd, &CategoryTreeView::ParentProc, subclassId);
    self->parent_ = nullptr;
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

bool CategoryTreeView::OnTreeMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const POINT client{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_MOUSEWHEEL:
      result = 0;  // the tree does not scroll with the wheel
      return true;

    case WM_SETCURSOR:
      if (dragging_) {
        result = TRUE;  // DragOver chose the pointer
        return true;
      }
      if (LOWORD(lParam) == HTCLIENT) {
        POINT at{};
        GetCursorPos(&at);
        ScreenToClient(tree_, &at);
        if (ItemAt(at, true)) {
          SetCursor(LoadCursorW(nullptr, IDC_HAND));
          result = TRUE;
          return true;
        }
      }
      return false;

    case WM_KEYUP:
      if (wParam == VK_F2 && onRenameRequest) {
        if (std::optional<std::int64_t> id = FocusedId()) onRenameRequest(*id);
      }
      return false;

    case WM_KEYDOWN:
      if (dragging_ && wParam == VK_ESCAPE) {
        EndDrag(false);
        return true;
      }
      return false;

    case WM_MOUSEMOVE:
      if (!dragging_) return false;
      DragOver(client);
      return true;

    case WM_LBUTTONUP:
      if (!dragging_) return false;
      DragOver(client);
      EndDrag(true);
      return true;

    case WM_CAPTURECHANGED:
      if (dragging_) EndDrag(false);
      return false;

    case WM_LBUTTONDOWN: {
      HTREEITEM item = ItemAt(client, false);
      pressedSelected_ = item && item == TreeView_GetSelection(tree_) ? item : nullptr;
      return false;
    }

    case WM_RBUTTONDOWN:
      // The commands of the context menu act on the node clicked.
      if (HTREEITEM item = ItemAt(client, false)) TreeView_SelectItem(tree_, item);
      SetFocus(tree_);
      return false;

    case WM_CONTEXTMENU: {
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (lParam == -1) {  // from the keyboard: below the focused node
        RECT rc{};
        HTREEITEM item = TreeView_GetSelection(tree_);
        if (!item || !TreeView_GetItemRect(tree_, item, &rc, TRUE)) rc = RECT{0, 0, 0, 0};
        at = POINT{rc.left, rc.bottom};
        ClientToScreen(tree_, &at);
      }
      if (onContextMenu) onContextMenu(at);
      result = 0;
      return true;
    }

    case WM_SETFOCUS:
      if (onEnter) onEnter();
      return false;
  }
  return false;
}

bool CategoryTreeView::OnNotify(const NMHDR* header, LRESULT& result) {
  const auto* tree = reinterpret_cast<const NMTREEVIEWW*>(header);
  switch (header->code) {
    case TVN_SELCHANGEDW:
    case TVN_SELCHANGEDA:
      if (quiet_) return false;
      if (autoExpand_ && tree->itemNew.hItem) {
        TreeView_Expand(tree_, tree->itemNew.hItem, TVE_EXPAND);
      }
      if (onSelectionChanged) {
        HTREEITEM item = tree->itemNew.hItem;
        onSelectionChanged(item && DataOf(item) ? std::optional<std::int64_t>(IdOf(item))
                                                : std::nullopt);
      }
      return false;

    case TVN_BEGINDRAGW:
    case TVN_BEGINDRAGA:
      BeginDrag(tree->itemNew.hItem, tree->ptDrag);
      return false;

    case TVN_BEGINLABELEDITW:
    case TVN_BEGINLABELEDITA:
      // Names change through the category name dialog, never in place.
      result = TRUE;
      return true;

    case TVN_ITEMEXPANDEDW:
    case TVN_ITEMEXPANDEDA:
      if (ItemData* data = DataOf(tree->itemNew.hItem)) {
        data->expanded = (TreeView_GetItemState(tree_, tree->itemNew.hItem, TVIS_EXPANDED) &
                          TVIS_EXPANDED) != 0;
      }
      return false;

    case TVN_DELETEITEMW:
    case TVN_DELETEITEMA:
      data_.erase(tree->itemOld.lParam);
      return false;

    case NM_CUSTOMDRAW: {
      auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(const_cast<NMHDR*>(header));
      result = CDRF_DODEFAULT;
      if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        result = CDRF_NOTIFYITEMDRAW;
      } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && GetFocus() != tree_) {
        const auto item = reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec);
        // A drop target keeps the control's own highlight.
        if (TreeView_GetItemState(tree_, item, TVIS_SELECTED | TVIS_DROPHILITED) ==
            TVIS_SELECTED) {
          draw->clrTextBk = UnfocusedSelectionColour();
          draw->clrText = GetSysColor(COLOR_WINDOWTEXT);
        }
      }
      return true;
    }

    case NM_CLICK: {
      HTREEITEM pressed = std::exchange(pressedSelected_, nullptr);
      if (pressed && pressed == TreeView_GetSelection(tree_) && DataOf(pressed) &&
          onSelectedClicked && !dragging_)
        onSelectedClicked(IdOf(pressed));
      return false;
    }

    case NM_RCLICK:
      if (onContextMenu) {
        const DWORD pos = GetMessagePos();
        onContextMenu(POINT{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)});
      }
      result = TRUE;  // handled: no WM_CONTEXTMENU follows
      return true;
  }
  return false;
}

}  // namespace categories::win
