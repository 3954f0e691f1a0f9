// The category tree on a real comctl32 tree view: the model goes in and
// comes back out unchanged, nodes are found by id and under the pointer,
// and the mouse, keys and drag behave as the main window needs.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "categories/category_tree.h"
#include "categories/win/category_tree_view.h"
#include "text/win/wide.h"
#include "pixels.h"
#include "ui/gdi.h"
#include "ui/window.h"

namespace categories {
// Readable failures: the tree in one line.
void PrintTo(const TreeNode& node, std::ostream* out) {
  *out << "{\"" << node.name << "\" id=" << node.id << " [" << node.idText << "|" << node.parentText
       << "] icon=" << static_cast<int>(node.icon) << (node.expanded ? " open" : "");
  // Children are printed inside their parent's braces, so the nesting shows in the failure text.
  // googletest finds PrintTo by argument-dependent lookup, so it has to stay in TreeNode's own
  // namespace.
  for (const auto& child : node.children) {
    *out << " ";
    PrintTo(child, out);
  }
  *out << "}";
}
}  // namespace categories

namespace {

using categories::MakeNode;
using categories::NodeIcon;
using categories::NodeList;
using categories::TreeNode;
using categories::win::CategoryTreeView;

// Used both as the control's id and as the sender id in the notifications made by BeginDrag, so
// the two agree.
constexpr int kTreeId = 77;
// Does not fit in 32 bits, so an id cut short anywhere on its way through the control would no
// longer compare equal.
constexpr std::int64_t kBig = 0x7FFFFFFFFFFFLL;

TreeNode Node(const std::string& name, std::int64_t id, std::int64_t parent, NodeIcon icon,
              bool expanded, std::vector<TreeNode> children = {}) {
  TreeNode node = MakeNode(name, id, parent, icon);
  node.expanded = expanded;
  node.children = std::move(children);
  return node;
}

// root(0): Stashling(2, default) Work(5)[Café 📎(7) Deep(8)[Deeper(9)]] Big Trash(1)[Under(11)]
NodeList Sample() {
  // The name mixes a two-byte and a four-byte UTF-8 character, so the way to UTF-16 and back is
  // tested beyond ASCII and beyond the BMP.
  TreeNode cafe = Node("Caf\xC3\xA9 \xF0\x9F\x93\x8E", 7, 5, NodeIcon::Normal, false);
  // This text cannot be rebuilt from the parent's id, so it comes back only if the view keeps the
  // string itself.
  cafe.parentText = "5 (odd text kept as it is)";
  // Work is collapsed while Deep inside it is expanded. The control has to remember the state of a
  // node that is not showing.
  return {Node("Stashling", 0, 0, NodeIcon::Root, true,
               {Node("Stashling", 2, 0, NodeIcon::Default, true),  // an expanded leaf
                Node("Work", 5, 0, NodeIcon::Normal, false,
                     {cafe, Node("Deep", 8, 5, NodeIcon::Normal, true,
                                 {Node("Deeper", 9, 8, NodeIcon::Normal, false)})}),
                Node("Big", kBig, 0, NodeIcon::Normal, false),
                Node("Trash", 1, 0, NodeIcon::Trash, false,
                     {Node("Under trash", 11, 1, NodeIcon::Normal, false)})})};
}

class CategoriesTreeViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Not shown: a shown top-level window takes seconds to go away under
    // Wine, and the control lays out its rows all the same.
    parent.Reset(CreateWindowExW(0, L"STATIC", L"category tree test",
                                 WS_OVERLAPPEDWINDOW, 10, 10, 420, 460, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(parent);
  }

  // Either way the main window may hand the control over.
  void Make(bool attach, DWORD extraStyle = 0) {
    // One way the test creates the control and the view adopts it; the other way the view creates
    // its own. extraStyle counts only for the first.
    if (attach) {
      HWND tree = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                                  WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES |
                                      TVS_LINESATROOT | TVS_SHOWSELALWAYS | extraStyle,
                                  0, 0, 0, 0, parent.Get(),
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeId)),
                                  GetModuleHandleW(nullptr), nullptr);
      ASSERT_NE(tree, nullptr);
      view.Attach(tree);
    } else {
      ASSERT_NE(view.Create(parent.Get(), kTreeId), nullptr);
    }
    // The attached control starts with no size. Rows need an area before item rectangles and hit
    // tests mean anything.
    MoveWindow(view.Handle(), 0, 0, 400, 400, TRUE);
  }

  HWND Tree() const { return view.Handle(); }

  bool Expanded(std::int64_t id) const {
    // The returned state may carry other bits besides the one asked for, so it is masked before
    // the comparison.
    return (TreeView_GetItemState(Tree(), view.ItemOf(id), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  }

  // The items the control draws as drop targets.
  std::vector<HTREEITEM> Highlighted() const {
    std::vector<HTREEITEM> found;
    // Each entry in pending is the first item of a row of siblings. Every item adds its first
    // child, and a null child costs nothing because the inner loop ends at once.
    std::vector<HTREEITEM> pending = {TreeView_GetRoot(Tree())};
    while (!pending.empty()) {
      HTREEITEM item = pending.back();
      pending.pop_back();
      for (; item; item = TreeView_GetNextSibling(Tree(), item)) {
        if (TreeView_GetItemState(Tree(), item, TVIS_DROPHILITED) & TVIS_DROPHILITED)
          found.push_back(item);
        pending.push_back(TreeView_GetChild(Tree(), item));
      }
    }
    return found;
  }
  std::vector<HTREEITEM> Only(std::int64_t id) const { return {view.ItemOf(id)}; }

  // Middle of the node's label, in client or screen coordinates.
  POINT Centre(std::int64_t id) const {
    // The node must not sit in a collapsed branch, as such an item has no rectangle. A failure is
    // reported with the id, but the helper still returns a point.
    RECT rc{};
    HTREEITEM item = view.ItemOf(id);
    EXPECT_NE(item, nullptr) << id;
    EXPECT_TRUE(TreeView_GetItemRect(Tree(), item, &rc, TRUE)) << id;
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  }
  POINT ScreenCentre(std::int64_t id) const {
    POINT pt = Centre(id);
    ClientToScreen(Tree(), &pt);
    return pt;
  }

  ui::UniqueWindow parent;  // destroyed after the view lets go
  CategoryTreeView view;
};

// ---- Model round trip -------------------------------------------------------

TEST_F(CategoriesTreeViewTest, ModelComesBackAsLoadedWithExpandedStates) {
  for (bool attach : {false, true}) {
    SCOPED_TRACE(attach ? "attached" : "created");
    // The second pass takes over the same view, so it has to let go of the first pass's control
    // before it gets another.
    view.Detach();
    Make(attach);
    const NodeList model = Sample();
    view.Load(model);
    EXPECT_EQ(view.ReadModel(), model);

    // The control itself shows the states, not only the model read back.
    EXPECT_TRUE(Expanded(0));
    // Work is closed and Deep within it open, so the control carries the state of each node and
    // not only of those in sight.
    EXPECT_FALSE(Expanded(5));
    EXPECT_TRUE(Expanded(8));
    EXPECT_FALSE(Expanded(1));

    // What the user expands or collapses is what comes back.
    TreeView_Expand(Tree(), view.ItemOf(0), TVE_COLLAPSE);
    // The expansion is changed on the control directly, past the view. ReadModel gives the right
    // answer only if it reads the state from the control and keeps no copy from loading.
    TreeView_Expand(Tree(), view.ItemOf(5), TVE_EXPAND);
    NodeList changed = model;
    changed[0].expanded = false;
    categories::FindNode(changed, 5)->expanded = true;
    EXPECT_EQ(view.ReadModel(), changed);

    // A second load replaces everything.
    const NodeList other = {Node("Stashling", 0, 0, NodeIcon::Root, false,
                                 {Node("Only", 40, 0, NodeIcon::Default, false)})};
    view.Load(other);
    EXPECT_EQ(view.ReadModel(), other);
    // Id 5 belonged to the first model. Its lookup entry has to go with its item, or it would lead
    // to an item that no longer exists.
    EXPECT_EQ(view.ItemOf(5), nullptr);
    EXPECT_EQ(view.FocusedId(), std::nullopt);
  }
}

TEST_F(CategoriesTreeViewTest, FourIconsThatLookDifferent) {
  Make(false);
  HIMAGELIST images = TreeView_GetImageList(Tree(), TVSIL_NORMAL);
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images, view.Images());
  // One image for each kind used in these tests: root, normal, default and Trash.
  ASSERT_EQ(ImageList_GetImageCount(images), 4);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(images, &cx, &cy);
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 16);

  // Draw each icon on white and compare the pixels.
  std::vector<std::vector<std::uint32_t>> pictures;
  for (int i = 0; i < 4; ++i) {
    win_test::Canvas canvas(16, 16);
    ASSERT_TRUE(canvas);
    {
      // The inner block ends the device context before the pixels are read from the bitmap.
      ui::BitmapDc dc(canvas.Bitmap());
      const RECT all{0, 0, 16, 16};
      FillRect(dc.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      ImageList_Draw(images, i, dc.Get(), 0, 0, ILD_NORMAL);
    }
    pictures.push_back(canvas.Pixels());
    int drawn = 0;
    // Only the three colour bytes are compared, because GDI drawing does not keep the top byte
    // meaningful. The square has 16 x 16 = 256 pixels, so the upper bound asks for at least one
    // that stays white.
    for (std::uint32_t p : pictures.back()) drawn += (p & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_GT(drawn, 40) << "icon " << i << " is nearly empty";
    EXPECT_LT(drawn, 256) << "icon " << i << " covers its whole square";
  }
  for (int a = 0; a < 4; ++a) {
    // Starting at a + 1 compares each of the six pairs once and no icon with itself.
    for (int b = a + 1; b < 4; ++b) EXPECT_NE(pictures[a], pictures[b]) << a << " vs " << b;
  }
}

// ---- Finding nodes ----------------------------------------------------------

TEST_F(CategoriesTreeViewTest, SelectByIdAndHitTest) {
  Make(false);
  std::vector<std::optional<std::int64_t>> selections;
  view.onSelectionChanged = [&](std::optional<std::int64_t> id) { selections.push_back(id); };
  view.Load(Sample());
  EXPECT_TRUE(selections.empty()) << "loading is not a selection";
  EXPECT_EQ(view.FocusedId(), std::nullopt);

  ASSERT_TRUE(view.SelectById(9));  // deep inside a collapsed branch
  EXPECT_EQ(view.FocusedId(), 9);
  // Exactly one report, although the branches above the node had to be opened on the way to it.
  ASSERT_EQ(selections.size(), 1u);
  EXPECT_EQ(selections.back(), 9);

  // An unknown id is refused without losing the focus and without a report.
  EXPECT_FALSE(view.SelectById(12345));
  EXPECT_EQ(view.FocusedId(), 9);
  EXPECT_EQ(selections.size(), 1u);

  // Every node must have a row on screen, or ScreenCentre could not find its rectangle.
  view.ExpandAll();
  // The ids are spelled as 64-bit values because a braced list needs one type for all its
  // elements, and kBig already has that type.
  for (std::int64_t id : {std::int64_t{0}, std::int64_t{2}, std::int64_t{5}, std::int64_t{7},
                          std::int64_t{9}, kBig, std::int64_t{1}, std::int64_t{11}}) {
    EXPECT_EQ(view.HitTest(ScreenCentre(id)), id);
  }
  // Below the last row there is no node.
  const RECT client = ui::ClientRect(Tree());
  // The nine rows of the sample do not fill the 400-pixel control, so a point three pixels above
  // its lower edge is empty.
  POINT empty{client.right / 2, client.bottom - 3};
  ClientToScreen(Tree(), &empty);
  EXPECT_EQ(view.HitTest(empty), std::nullopt);

  // The drop highlight follows the id it is given.
  view.SetDropHighlight(5);
  EXPECT_EQ(Highlighted(), Only(5));
  // Moving the highlight must also take it off the node that had it, so the list holds one item
  // and not two.
  view.SetDropHighlight(2);
  EXPECT_EQ(Highlighted(), Only(2));
  view.SetDropHighlight(std::nullopt);
  EXPECT_TRUE(Highlighted().empty());
}

TEST_F(CategoriesTreeViewTest, NodeChangesMatchTheSameChangesOnTheModel) {
  Make(false);
  // This copy gets each change by hand or through the model functions. Comparing it with ReadModel
  // shows a change in the control that went too far as well as one that is lacking.
  NodeList model = Sample();
  view.Load(model);
  std::vector<std::optional<std::int64_t>> selections;
  view.onSelectionChanged = [&](std::optional<std::int64_t> id) { selections.push_back(id); };

  ASSERT_TRUE(view.AddChild(5, MakeNode("New", 20, 5, NodeIcon::Normal)));
  categories::FindNode(model, 5)->children.push_back(MakeNode("New", 20, 5, NodeIcon::Normal));
  EXPECT_EQ(view.ReadModel(), model);

  ASSERT_TRUE(view.Rename(20, "Renamed \"quoted\""));
  categories::FindNode(model, 20)->name = "Renamed \"quoted\"";
  ASSERT_TRUE(view.SetIcon(2, NodeIcon::Normal));
  ASSERT_TRUE(view.SetIcon(20, NodeIcon::Default));
  categories::FindNode(model, 2)->icon = NodeIcon::Normal;
  categories::FindNode(model, 20)->icon = NodeIcon::Default;
  EXPECT_EQ(view.ReadModel(), model);

  // Work goes below Trash with its branch; the focus inside it goes along
  // without a selection change being reported.
  // Focusing a node opens the branches above it, where the focus shows.
  ASSERT_TRUE(view.SelectById(8));
  categories::FindNode(model, 5)->expanded = true;
  EXPECT_EQ(view.ReadModel(), model);
  // Focusing Deep was itself reported. Clearing the list leaves only what the move reports, which
  // must be nothing.
  selections.clear();
  ASSERT_TRUE(view.MoveNode(5, 1));
  ASSERT_TRUE(categories::MoveNode(model, 5, 1));
  // The expected text is set by hand: after a move the view holds the new parent's id as the
  // node's parent text.
  categories::FindNode(model, 5)->parentText = "1";
  categories::FindNode(model, 1)->expanded = true;  // the focus is inside it now
  EXPECT_EQ(view.ReadModel(), model);
  EXPECT_EQ(view.FocusedId(), 8);
  EXPECT_TRUE(selections.empty());

  // Node 9 came below Trash along with Work and Deep, so this move would put Trash inside its own
  // branch.
  EXPECT_FALSE(view.MoveNode(1, 9)) << "below itself";
  EXPECT_FALSE(view.MoveNode(1, 1)) << "onto itself";
  EXPECT_FALSE(view.MoveNode(404, 1));
  EXPECT_EQ(view.ReadModel(), model);

  ASSERT_TRUE(view.RemoveNode(5));
  categories::RemoveNode(model, 5);
  EXPECT_EQ(view.ReadModel(), model);
  // Removing Work takes its whole branch along, so the lookup of a node two levels further down
  // has to fail too.
  EXPECT_EQ(view.ItemOf(9), nullptr);
  EXPECT_FALSE(view.RemoveNode(5));
  // The parent is gone by now, so the new node has no place to go and is refused.
  EXPECT_FALSE(view.AddChild(5, MakeNode("Orphan", 30, 5, NodeIcon::Normal)));
}

// ---- Mouse and keys ---------------------------------------------------------

TEST_F(CategoriesTreeViewTest, WheelIsConsumedAndF2AsksForARename) {
  Make(false);
  MoveWindow(Tree(), 0, 0, 200, 60, TRUE);  // too small for every row
  NodeList model = Sample();
  // Thirty more rows with ids 100 to 129 in a control 60 pixels high make sure that there is
  // something to scroll.
  for (int i = 0; i < 30; ++i) {
    model[0].children.push_back(
        MakeNode("filler " + std::to_string(i), 100 + i, 0, NodeIcon::Normal));
  }
  view.Load(model);
  std::vector<std::int64_t> renames;
  view.onRenameRequest = [&](std::int64_t id) { renames.push_back(id); };

  // The tree can scroll …
  HTREEITEM top = TreeView_GetFirstVisible(Tree());
  // One line down puts the top row between the two ends, so a wheel turn in either direction would
  // be able to move it.
  SendMessageW(Tree(), WM_VSCROLL, SB_LINEDOWN, 0);
  ASSERT_NE(TreeView_GetFirstVisible(Tree()), top);
  top = TreeView_GetFirstVisible(Tree());
  // … but not with the wheel.
  POINT inside{20, 20};
  ClientToScreen(Tree(), &inside);
  // Three notches each way. The delta travels in the high word of the first parameter, and the 0
  // returned tells that the message was handled.
  for (int delta : {-WHEEL_DELTA * 3, WHEEL_DELTA * 3}) {
    EXPECT_EQ(
        SendMessageW(Tree(), WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(inside.x, inside.y)),
        0);
    EXPECT_EQ(TreeView_GetFirstVisible(Tree()), top);
  }

  // The rename is asked for when the key comes up. With nothing focused there is no id to hand
  // over, so no request is made.
  SendMessageW(Tree(), WM_KEYUP, VK_F2, 0xC0000001);
  EXPECT_TRUE(renames.empty()) << "no node focused";
  view.SelectById(5);
  // Another function key must add nothing: the list below holds the one request from F2.
  SendMessageW(Tree(), WM_KEYUP, VK_F3, 0xC0000001);
  SendMessageW(Tree(), WM_KEYUP, VK_F2, 0xC0000001);
  EXPECT_EQ(renames, std::vector<std::int64_t>{5});
}

TEST_F(CategoriesTreeViewTest, FontFollowsTheSetting) {
  Make(false);
  HDC dc = GetDC(Tree());
  // The expected heights come from the control's own vertical resolution, so the test holds on
  // displays with another scaling.
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(Tree(), dc);
  const struct {
    const char* face;
    int points;
  } cases[] = {{"Arial", 8}, {"Tahoma", 12}, {"Courier New", 10}};
  for (const auto& c : cases) {
    view.SetFont(c.face, c.points);
    auto font = reinterpret_cast<HFONT>(SendMessageW(Tree(), WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr) << c.face;
    LOGFONTW logFont{};
    ASSERT_NE(GetObjectW(font, sizeof(logFont), &logFont), 0) << c.face;
    EXPECT_EQ(std::wstring(logFont.lfFaceName), Widen(c.face));
    // A point is 1/72 inch, so 12 points at 96 dpi give 12 * 96 / 72 = 16, and 8 points give
    // 10.67, rounded to 11. The minus sign asks for the height of the characters without the
    // internal leading.
    EXPECT_EQ(logFont.lfHeight, -MulDiv(c.points, dpi, 72)) << c.face;
  }
}

TEST_F(CategoriesTreeViewTest, NoInPlaceLabelEditing) {
  Make(true, TVS_EDITLABELS);  // as the main window makes it
  view.Load(Sample());
  // The style would let the control open an edit box over the label. The null result shows that
  // the view turned the request down.
  EXPECT_EQ(TreeView_EditLabel(Tree(), view.ItemOf(5)), nullptr);
  EXPECT_EQ(TreeView_GetEditControl(Tree()), nullptr);
}

TEST_F(CategoriesTreeViewTest, AutoExpandOpensTheSelectedNode) {
  Make(false);
  for (bool autoExpand : {false, true}) {
    // Loading anew brings Work back collapsed, so the second pass does not inherit anything from
    // the first.
    view.Load(Sample());
    view.SetAutoExpand(autoExpand);
    ASSERT_FALSE(Expanded(5));
    view.SelectById(5);
    EXPECT_EQ(Expanded(5), autoExpand);
  }
}

TEST_F(CategoriesTreeViewTest, HandPointerOverNodesOnly) {
  Make(false);
  view.Load(Sample());
  const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  const RECT client = ui::ClientRect(Tree());
  POINT empty{client.right - 5, client.bottom - 5};
  ClientToScreen(Tree(), &empty);
  const struct {
    const char* what;
    POINT at;
    bool isHand;
  } cases[] = {{"over a node", ScreenCentre(5), true}, {"over nothing", empty, false}};
  for (const auto& c : cases) {
    ASSERT_TRUE(SetCursorPos(c.at.x, c.at.y));
    POINT now{};
    GetCursorPos(&now);
    // A session may not let the pointer be moved where the test wants it. The hit would then be
    // tested at the wrong place, so the test is skipped and does not fail.
    if (now.x != c.at.x || now.y != c.at.y) GTEST_SKIP() << "the pointer cannot be placed here";
    // Starting from the arrow means that a hand seen afterwards was set by this message and is not
    // left from an earlier case.
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    // The low word says that the pointer is in the client area and the high word names the mouse
    // message behind the request. The position is not passed, which is why the real pointer was
    // moved.
    SendMessageW(Tree(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Tree()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor() == hand, c.isHand) << c.what;
  }
}

TEST_F(CategoriesTreeViewTest, RightClickFocusesTheNodeAndAsksForTheMenu) {
  Make(false);
  view.Load(Sample());
  std::vector<POINT> menus;
  view.onContextMenu = [&](POINT at) { menus.push_back(at); };
  const POINT at = Centre(5);
  // The button is already up when the control looks for it.
  PostMessageW(Tree(), WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  SendMessageW(Tree(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
  // Empties the queue, so a menu request that was posted and not sent is counted too.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(view.FocusedId(), 5);
  // Button down and button up both pass through the control, yet the menu may be asked for only
  // once.
  EXPECT_EQ(menus.size(), 1u);

  // The context-menu key works on the focused node.
  menus.clear();
  // A position of -1 means that the keyboard asked for the menu, so there is no pointer position
  // to use. The view has to pick a point itself, and it must lie within the tree.
  SendMessageW(Tree(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Tree()), -1);
  ASSERT_EQ(menus.size(), 1u);
  RECT window{};
  GetWindowRect(Tree(), &window);
  EXPECT_TRUE(PtInRect(&window, menus[0]));
}

// The colour the control paints most often inside the node's label.
COLORREF LabelBackground(HWND tree, HTREEITEM item) {
  // Has the control draw itself into a bitmap, which works although its parent is never shown. The
  // letters cover less of the label than the colour behind them, so the most frequent colour is
  // the background. The label must lie within the client area.
  const RECT client = ui::ClientRect(tree);
  ui::UniqueBitmap bitmap(CreateBitmap(client.right, client.bottom, 1, 32, nullptr));
  ui::BitmapDc dc(bitmap.Get());
  SendMessageW(tree, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.Get()),
               PRF_CLIENT | PRF_ERASEBKGND);
  RECT label{};
  TreeView_GetItemRect(tree, item, &label, TRUE);
  std::map<COLORREF, int> counts;
  for (int y = label.top; y < label.bottom; ++y)
    for (int x = label.left; x < label.right; ++x) ++counts[GetPixel(dc.Get(), x, y)];
  return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
           return a.second < b.second;
         })->first;
}

int ColourDistance(COLORREF a, COLORREF b) {
  // Adds up the differences of the three channels, from 0 for equal colours to 765 between black
  // and white.
  return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
         std::abs(GetBValue(a) - GetBValue(b));
}

TEST_F(CategoriesTreeViewTest, SelectionStaysClearlyVisibleWithoutTheFocus) {
  // The attached control has TVS_SHOWSELALWAYS. Without that style a tree view stops drawing the
  // selection once the focus is elsewhere.
  Make(true);
  view.Load(Sample());
  view.SelectById(5);
  SetFocus(nullptr);
  ASSERT_NE(GetFocus(), Tree());
  const COLORREF background = GetSysColor(COLOR_WINDOW);
  const COLORREF selected = LabelBackground(Tree(), view.ItemOf(5));
  EXPECT_GE(ColourDistance(selected, background), 60)
      << std::hex << "selected 0x" << selected << " on 0x" << background;
  // An unselected label has the plain window colour, so the distance above comes from the
  // selection and not from a tint on the whole tree.
  EXPECT_EQ(LabelBackground(Tree(), view.ItemOf(2)), background) << "an unselected node";
}

// ---- Dragging ---------------------------------------------------------------

class CategoriesTreeDragTest : public CategoriesTreeViewTest {
 protected:
  void SetUp() override {
    // The parent window is made there and must exist before Make. All branches are then opened,
    // because Centre needs a visible row for each node that is dragged or dropped on.
    CategoriesTreeViewTest::SetUp();
    Make(false);
    view.Load(Sample());
    view.ExpandAll();
    view.onCategoryDrop = [this](std::int64_t dragged, std::int64_t target) {
      drops.emplace_back(dragged, target);
    };
    view.onDragStateChanged = [this](bool dragging) { states.push_back(dragging); };
  }

  // What the control sends its parent when the user starts dragging a node.
  void BeginDrag(std::int64_t id) {
    // Starts a drag without moving a real mouse. A tree view notifies its parent, so the message
    // goes to the parent window and the view has to pick it up there.
    NMTREEVIEWW nm{};
    nm.hdr.hwndFrom = Tree();
    nm.hdr.idFrom = kTreeId;
    nm.hdr.code = TVN_BEGINDRAGW;
    nm.action = TVC_BYMOUSE;
    nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM;
    nm.itemNew.hItem = view.ItemOf(id);
    // The drag point is in the tree's client coordinates, like the points that Centre gives.
    nm.ptDrag = Centre(id);
    SendMessageW(parent.Get(), WM_NOTIFY, kTreeId, reinterpret_cast<LPARAM>(&nm));
  }

  void MoveTo(std::int64_t id) {
    const POINT at = Centre(id);
    // Sent to the tree itself, which holds the mouse capture for the whole of a drag.
    SendMessageW(Tree(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  }

  std::vector<std::pair<std::int64_t, std::int64_t>> drops;
  std::vector<bool> states;
};

TEST_F(CategoriesTreeDragTest, DropFollowsTheRules) {
  const struct {
    const char* what;
    // Refused are the node itself, its present parent, its descendants and Trash as a direct
    // target. Node 11 lies below Trash and still accepts, and Trash may be dragged like other
    // nodes.
    std::int64_t dragged, target;
    bool accepted;
  } cases[] = {
      {"onto a sibling", 5, 2, true},
      {"onto its parent, the root", 5, 0, false},
      {"onto its child", 5, 7, false},
      {"onto a deeper descendant", 5, 9, false},
      {"onto itself", 5, 5, false},
      {"onto Trash", 5, 1, false},
      {"up to the root", 9, 0, true},
      {"onto its parent", 9, 8, false},
      {"into another branch", 7, 11, true},
      {"Trash itself", 1, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    drops.clear();
    states.clear();
    BeginDrag(c.dragged);
    ASSERT_TRUE(view.IsDragging());
    // With the capture the tree keeps getting the moves and the button release when the pointer
    // leaves it.
    EXPECT_EQ(GetCapture(), Tree());
    MoveTo(c.target);
    // A target that would be refused is never highlighted, so the user sees the outcome before
    // letting go.
    EXPECT_EQ(Highlighted(), c.accepted ? Only(c.target) : std::vector<HTREEITEM>{});
    const POINT at = Centre(c.target);
    SendMessageW(Tree(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    EXPECT_FALSE(view.IsDragging());
    EXPECT_TRUE(Highlighted().empty());
    EXPECT_NE(GetCapture(), Tree());
    // One start and one end are reported whether or not the drop was accepted, so an owner that
    // follows the state is never left in a drag.
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    if (c.accepted) {
      EXPECT_EQ(drops, (std::vector<std::pair<std::int64_t, std::int64_t>>{{c.dragged, c.target}}));
    } else {
      EXPECT_TRUE(drops.empty());
    }
  }
  // The drag itself never changes the tree; the owner moves the node.
  EXPECT_EQ(view.ReadModel()[0].children.size(), Sample()[0].children.size());
}

TEST_F(CategoriesTreeDragTest, RootDoesNotDragAndEscapeCancels) {
  // For the root the notification is simply passed over: no drag, and no state change for the
  // owner to undo.
  BeginDrag(0);
  EXPECT_FALSE(view.IsDragging());
  EXPECT_TRUE(states.empty());

  BeginDrag(5);
  MoveTo(2);
  ASSERT_EQ(Highlighted(), Only(2));
  SendMessageW(Tree(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(view.IsDragging());
  EXPECT_TRUE(Highlighted().empty());
  const POINT at = Centre(2);
  // After Escape the user still has to let go of the button. That release must neither drop the
  // node nor report the end of the drag a second time.
  SendMessageW(Tree(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  EXPECT_TRUE(drops.empty());
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

TEST_F(CategoriesTreeDragTest, ClipDragHighlightsOnlyNodesThatTakeClips) {
  const struct {
    const char* what;
    std::int64_t over;
    // The category whose clips are listed. Dropping them there would change nothing, so it is
    // refused as a target, and so is the root.
    std::optional<std::int64_t> current;
    bool accepted;
  } cases[] = {
      {"another category", 5, 2, true},
      {"Trash", 1, 2, true},
      {"the category shown", 2, 2, false},
      {"the root", 0, 2, false},
  };
  for (const auto& c : cases) {
    // Clips are dragged from outside the tree, so the view is handed a screen point and reports no
    // drag of its own. The refused rows follow accepted ones, so they also check that the earlier
    // highlight is taken away.
    const std::optional<std::int64_t> target = view.UpdateClipDrag(ScreenCentre(c.over), c.current);
    EXPECT_EQ(target, c.accepted ? std::optional<std::int64_t>(c.over) : std::nullopt) << c.what;
    EXPECT_EQ(Highlighted(), c.accepted ? Only(c.over) : std::vector<HTREEITEM>{}) << c.what;
  }
  view.EndClipDrag();
  EXPECT_TRUE(Highlighted().empty());
}

}  // namespace
