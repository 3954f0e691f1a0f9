/*
 * Runs the category tree functions on small hand-made trees and compares the results with tables
 * of expected values. Tests start from a fresh Sample tree, so one test or case can change its
 * copy without disturbing the next. Shape reduces a tree to names and nesting for the move and
 * remove checks, while the blob checks compare whole nodes. Good blobs come from SerializeTree;
 * broken ones are spoiled copies of those or are put together byte by byte with Header, PutU32 and
 * PutNode, then handed to DeserializeTree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "categories/category_tree.h"
#include "categories_test_support.h"

namespace {

using categories::IdPath;
using categories::MakeNode;
using categories::NodeIcon;
using categories::NodeList;
using categories::TreeNode;

// The drop, menu and icon functions for categories are told which id is Trash. 9 is clear of the
// ids 0 to 5 that the other sample nodes use.
constexpr std::int64_t kTrash = 9;

// MakeNode builds the node without children and the list is moved in afterwards. The parent id is
// just passed along and not compared with the nesting, so a caller must give the id of the node it
// places this one under.
TreeNode Node(const std::string& name, std::int64_t id, std::int64_t parent,
              std::vector<TreeNode> children = {}, NodeIcon icon = NodeIcon::Normal) {
  TreeNode node = MakeNode(name, id, parent, icon);
  node.children = std::move(children);
  return node;
}

// root(0)
//   A(1)
//     A1(3)
//       A11(5)
//     A2(4)
//   B(2)
//   Trash(9)
NodeList Sample() {
  // The parent argument repeats the id of the enclosing node, and the root names itself with 0. B
  // carries the Default icon because the menu and icon tests pass 2 as the default category.
  TreeNode root = Node("Stashling", 0, 0,
                       {Node("A", 1, 0, {Node("A1", 3, 1, {Node("A11", 5, 3)}), Node("A2", 4, 1)}),
                        Node("B", 2, 0, {}, NodeIcon::Default),
                        Node("Trash", kTrash, 0, {}, NodeIcon::Trash)},
                       NodeIcon::Root);
  // The other nodes stay closed. The blob test relies on this when it expects A to come back with
  // its flag unset.
  root.expanded = true;
  return {root};
}

// The names of a tree in display order, children in brackets.
std::string Shape(const NodeList& nodes) {
  // Recurses into children and puts a space before a name unless it is the first at its level.
  // Sample gives "Stashling[A[A1[A11] A2] B Trash]". Ids, icons and flags are left out, so two
  // trees that differ just in those have the same shape.
  std::string out;
  for (const auto& node : nodes) {
    if (!out.empty()) out += " ";
    out += node.name;
    if (!node.children.empty()) out += "[" + Shape(node.children) + "]";
  }
  return out;
}

// ---- Finding and walking ----------------------------------------------------

TEST(CategoriesTree, FindParentPathAndDescendants) {
  NodeList tree = Sample();
  // An assertion rather than an expectation, since the next line dereferences the result.
  ASSERT_NE(categories::FindNode(tree, 5), nullptr);
  EXPECT_EQ(categories::FindNode(tree, 5)->name, "A11");
  EXPECT_EQ(categories::FindNode(tree, 77), nullptr);

  // ParentOf takes a node's address, not its id, so the pointer must come from the same tree. A
  // top-level node and a null pointer both give null.
  EXPECT_EQ(categories::ParentOf(tree, categories::FindNode(tree, 5))->name, "A1");
  EXPECT_EQ(categories::ParentOf(tree, categories::FindNode(tree, 2))->name, "Stashling");
  EXPECT_EQ(categories::ParentOf(tree, &tree[0]), nullptr);
  EXPECT_EQ(categories::ParentOf(tree, nullptr), nullptr);

  // The path runs from the top-level node down to the wanted one, both included. An unknown id
  // gives an empty path, which stays distinct from the root's own path {0}.
  EXPECT_EQ(categories::PathTo(tree, 5), (IdPath{0, 1, 3, 5}));
  EXPECT_EQ(categories::PathTo(tree, 0), (IdPath{0}));
  EXPECT_EQ(categories::PathTo(tree, 77), IdPath{});

  // This refers into the tree, so nothing may be added to or removed from the tree while it is in
  // use.
  const TreeNode& a = *categories::FindNode(tree, 1);
  EXPECT_TRUE(categories::IsDescendant(a, categories::FindNode(tree, 5)));
  EXPECT_TRUE(categories::IsDescendant(a, categories::FindNode(tree, 4)));
  EXPECT_FALSE(categories::IsDescendant(a, &a));
  EXPECT_FALSE(categories::IsDescendant(a, categories::FindNode(tree, 2)));

  // A node comes before its children, and a branch is finished before its sibling: 1, then 3 with
  // 5 below it, then 4. The count of 7 includes the root.
  EXPECT_EQ(categories::SubtreeIds(a), (std::vector<std::int64_t>{1, 3, 5, 4}));
  EXPECT_EQ(categories::CountNodes(tree), 7u);
}

// Pins a depth-first search. A search level by level would reach "shallow" two levels below the
// root before "deep" at four, and lookup and path must agree on the same node.
TEST(CategoriesTree, FindTakesTheFirstNodeInDisplayOrder) {
  // Two nodes share id 7: the one deep under A comes before the one under B.
  NodeList tree = Sample();
  // Both nodes are looked up anew for their push, so no pointer is held across a change to a child
  // list.
  categories::FindNode(tree, 5)->children.push_back(Node("deep", 7, 5));
  categories::FindNode(tree, 2)->children.push_back(Node("shallow", 7, 2));
  EXPECT_EQ(categories::FindNode(tree, 7)->name, "deep");
  EXPECT_EQ(categories::PathTo(tree, 7), (IdPath{0, 1, 3, 5, 7}));
}

// ---- Moving and removing ----------------------------------------------------

TEST(CategoriesTree, MoveNodeCarriesTheSubtreeToTheTargetsEnd) {
  // A refused move leaves shape empty, because the loop then compares with an untouched Sample
  // instead.
  struct Case {
    std::int64_t id, target;
    bool moved;
    std::string shape;
  };
  const Case cases[] = {
      // A comes before B at the same level: B shifts when A leaves.
      {1, 2, true, "Stashling[B[A[A1[A11] A2]] Trash]"},
      {2, 5, true, "Stashling[A[A1[A11[B]] A2] Trash]"},
      {5, 0, true, "Stashling[A[A1 A2] B Trash A11]"},
      {3, 4, true, "Stashling[A[A2[A1[A11]]] B Trash]"},
      {4, 3, true, "Stashling[A[A1[A11 A2]] B Trash]"},
      {kTrash, 1, true, "Stashling[A[A1[A11] A2 Trash] B]"},
      {1, 1, false, ""},    // onto itself
      {1, 5, false, ""},    // below itself
      {0, 2, false, ""},    // the root below its own child
      {77, 2, false, ""},   // no such node
      {2, 77, false, ""},   // no such target
  };
  for (const Case& c : cases) {
    // A move edits the tree in place, so the cases cannot share one. On refusal the tree must look
    // as it did before, which rules out detaching the node first and then failing.
    NodeList tree = Sample();
    EXPECT_EQ(categories::MoveNode(tree, c.id, c.target), c.moved) << c.id << "->" << c.target;
    EXPECT_EQ(Shape(tree), c.moved ? c.shape : Shape(Sample())) << c.id << "->" << c.target;
  }
}

TEST(CategoriesTree, RemoveNodeTakesTheWholeSubtree) {
  NodeList tree = Sample();
  // The removed branch is handed back by value with its children, so it can be examined after it
  // has left the tree. An id that is not found gives an empty optional and changes nothing.
  std::optional<TreeNode> removed = categories::RemoveNode(tree, 3);
  ASSERT_TRUE(removed);
  EXPECT_EQ(Shape({*removed}), "A1[A11]");
  EXPECT_EQ(Shape(tree), "Stashling[A[A2] B Trash]");
  EXPECT_FALSE(categories::RemoveNode(tree, 5));  // went with its parent
  EXPECT_EQ(Shape(tree), "Stashling[A[A2] B Trash]");
}

// ---- The tree blob ----------------------------------------------------------

TEST(CategoriesTree, BlobRoundTripKeepsEveryField) {
  // Fills the tree with values a careless format would lose: an empty text, a parent text that is
  // no number, the largest 64-bit id, a negative id, and two top-level nodes.
  NodeList tree = Sample();
  categories::FindNode(tree, 3)->expanded = true;
  categories::FindNode(tree, 5)->expanded = true;  // a leaf may carry the flag too
  // The reference is used for the next few lines and not after the lists grow below.
  TreeNode& odd = *categories::FindNode(tree, 4);
  // Mixes a two-byte and a four-byte UTF-8 character with quotes and braces, so the name is longer
  // in bytes than in characters.
  odd.name = "Caf\xC3\xA9 \xF0\x9F\x93\x8E \"quoted\" {braces}";
  odd.idText = "";
  odd.parentText = "not a number";
  categories::FindNode(tree, 2)->children.push_back(Node("big", INT64_MAX, 2));
  categories::FindNode(tree, 2)->children.push_back(Node("negative", -42, 2));
  tree.push_back(Node("second top-level", 100, 0));

  const auto blob = categories::SerializeTree(tree);
  const std::optional<NodeList> back = categories::DeserializeTree(blob);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, tree);
  // Single fields are checked as well as the whole, so a field that equality overlooked would
  // still be noticed here.
  EXPECT_EQ(categories::FindNode(*back, kTrash)->icon, NodeIcon::Trash);
  EXPECT_EQ(categories::FindNode(*back, 2)->icon, NodeIcon::Default);
  EXPECT_EQ((*back)[0].icon, NodeIcon::Root);
  EXPECT_TRUE(categories::FindNode(*back, 5)->expanded);
  EXPECT_FALSE(categories::FindNode(*back, 1)->expanded);

  // The comparison itself sees every field.
  NodeList changed = tree;
  // One field is changed at a time, and the copy is renewed in between, so each inequality rests
  // on that field alone.
  categories::FindNode(changed, 5)->expanded = false;
  EXPECT_NE(changed, tree);
  changed = tree;
  categories::FindNode(changed, 4)->parentText = "1";
  EXPECT_NE(changed, tree);

  // An empty tree is a valid blob: the result is present and holds no nodes, unlike the absent
  // result of a failed read.
  EXPECT_EQ(categories::DeserializeTree(categories::SerializeTree({})), NodeList{});
}

// Four fixed letters, then the version as 16 bits with the low byte first, so version 1 becomes
// the bytes 1 and 0. The caller must append the number of top-level nodes next.
std::vector<std::uint8_t> Header(std::uint16_t version = 1) {
  return {'S', 'L', 'C', 'T', static_cast<std::uint8_t>(version),
          static_cast<std::uint8_t>(version >> 8)};
}

// Writes the low byte first: 0x7FFFFFFF goes out as FF FF FF 7F.
void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One node with empty texts and the given child count; the children follow.
void PutNode(std::vector<std::uint8_t>& b, std::uint32_t children, std::uint8_t icon = 1,
             std::uint8_t expanded = 0) {
  // The texts have length 0, so no text bytes follow and a node takes 26 bytes: 4 + 8 + 4 + 4 + 1
  // + 1 + 4. The child count is just written down; the caller must append that many nodes, or
  // leave them out to make a broken blob.
  PutU32(b, 0);                             // name
  for (int i = 0; i < 8; ++i) b.push_back(0);  // id
  PutU32(b, 0);                             // id text
  PutU32(b, 0);                             // parent text
  b.push_back(icon);
  b.push_back(expanded);
  PutU32(b, children);
}

// Makes one top-level node with a single line of descendants, depth nodes in total. For depth 3
// the child counts are 1, 1 and 0.
std::vector<std::uint8_t> Chain(int depth) {
  std::vector<std::uint8_t> b = Header();
  PutU32(b, 1);
  for (int i = 0; i < depth; ++i) PutNode(b, i + 1 < depth ? 1 : 0);
  return b;
}

TEST(CategoriesTree, BlobsThatDoNotReadBackGiveNothing) {
  const auto good = categories::SerializeTree(Sample());
  // Shows that the starting blob reads, so the failures below come from what was done to it.
  ASSERT_TRUE(categories::DeserializeTree(good));

  // Every cut short of the whole blob fails.
  for (std::size_t size = 0; size < good.size(); ++size) {
    // The copy holds exactly the kept bytes, so reading on past the cut means reading past the end
    // of the vector.
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + size);
    EXPECT_FALSE(categories::DeserializeTree(cut)) << "cut at " << size;
  }

  auto withTrailing = good;
  withTrailing.push_back(0);
  auto wrongMagic = good;
  wrongMagic[0] = 'X';
  auto version2 = good;
  // Byte 4 is the low half of the version, right after the four letters; byte 5 stays 0.
  version2[4] = 2;
  auto version0 = good;
  version0[4] = 0;

  auto hugeTopCount = Header();
  // Claims 4294967295 nodes and supplies one. Reserving memory by the claimed count would fail
  // long before the data ran out.
  PutU32(hugeTopCount, 0xFFFFFFFFu);
  PutNode(hugeTopCount, 0);

  auto hugeChildCount = Header();
  PutU32(hugeChildCount, 1);
  PutNode(hugeChildCount, 0x7FFFFFFFu);

  auto hugeName = Header();
  PutU32(hugeName, 1);
  // The blob ends after 14 bytes, while the name claims 4294967280 more.
  PutU32(hugeName, 0xFFFFFFF0u);

  auto badIcon = Header();
  PutU32(badIcon, 1);
  // Just the icon byte differs from a node that reads: 4 in place of 1. The next blob does the
  // same with the flag, 2 in place of 0.
  PutNode(badIcon, 0, 4);

  auto badFlag = Header();
  PutU32(badFlag, 1);
  PutNode(badFlag, 0, 1, 2);

  const std::vector<std::uint8_t> garbage = {0x53, 0x51, 0x4C, 0x69, 0x74, 0x65, 0xFF, 0x00, 0x13};

  const struct {
    const char* what;
    std::vector<std::uint8_t> blob;
  } cases[] = {
      {"trailing byte", withTrailing},   {"wrong magic", wrongMagic},
      {"version 2", version2},           {"version 0", version0},
      {"huge top count", hugeTopCount},  {"huge child count", hugeChildCount},
      {"huge name", hugeName},           {"icon out of range", badIcon},
      {"flag out of range", badFlag},    {"garbage", garbage},
      {"too deep", Chain(categories::kMaxTreeDepth + 1)},
  };
  for (const auto& c : cases) EXPECT_FALSE(categories::DeserializeTree(c.blob)) << c.what;

  // The deepest tree allowed still reads, so the limit is where it says.
  const auto deepest = categories::DeserializeTree(Chain(categories::kMaxTreeDepth));
  ASSERT_TRUE(deepest);
  // Depth is counted in nodes, the top-level one included, so a chain of kMaxTreeDepth nodes reads
  // while one more was refused above.
  EXPECT_EQ(categories::CountNodes(*deepest), static_cast<std::size_t>(categories::kMaxTreeDepth));
}

// ---- Drop rules -------------------------------------------------------------

TEST(CategoriesTree, CategoryDropRules) {
  // CanDropCategory takes the tree as const and answers without moving anything, so one tree
  // serves the whole table.
  const NodeList tree = Sample();
  const struct {
    std::int64_t dragged, target;
    bool allowed;
  } cases[] = {
      {3, 3, false},       // itself
      {1, 3, false},       // its child
      {1, 5, false},       // a deeper descendant
      {3, 1, false},       // its present parent
      {5, 3, false},       // its present parent, deeper
      {2, kTrash, false},  // Trash
      {0, 2, false},       // the root cannot be dragged
      {3, 0, true},        // the root: becomes top-level
      {5, 1, true},        // a grandparent is not the parent
      {1, 2, true},        // a sibling
      {2, 5, true},        // deep into another branch
      {kTrash, 2, true},   // Trash is dragged like any category
      {77, 2, false},      // no such node
      {2, 77, false},      // no target under the pointer
  };
  for (const auto& c : cases) {
    EXPECT_EQ(categories::CanDropCategory(tree, c.dragged, c.target, kTrash), c.allowed)
        << c.dragged << " onto " << c.target;
  }
}

TEST(CategoriesTree, ClipDropRules) {
  // The current category is optional because no category may be on show. The root is refused even
  // then, and a target equal to the current one is refused. No Trash id is passed: 9 is judged
  // like other targets.
  const struct {
    std::int64_t target;
    std::optional<std::int64_t> current;
    bool allowed;
  } cases[] = {
      {2, 2, false},           // the category the clips are in
      {0, 2, false},           // the root
      {0, std::nullopt, false},
      {kTrash, 2, true},       // Trash takes clips
      {3, 2, true},
      {3, std::nullopt, true},  // nothing shown yet
      {kTrash, kTrash, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(categories::CanDropClips(c.target, c.current), c.allowed)
        << c.target << " from " << (c.current ? std::to_string(*c.current) : "none");
  }
}

// ---- The Categories menu ----------------------------------------------------

TEST(CategoriesTree, MenuEnablingTable) {
  using categories::MenuItemState;
  const NodeList full = Sample();  // default is B (2)
  // The smallest tree with a category in it: the root and the default. Its default can be renamed
  // but not deleted.
  const NodeList small = {Node("Stashling", 0, 0, {Node("Only", 2, 0, {}, NodeIcon::Default)},
                               NodeIcon::Root)};
  const MenuItemState off{false, false};
  const struct {
    const char* what;
    const NodeList* tree;
    std::optional<std::int64_t> focused;
    MenuItemState setAsDefault;
    bool rename, del;
    // Three answers are possible: true, false and none. Trash is the row that expects none, which
    // is not the same as false.
    std::optional<bool> properties;
  } cases[] = {
      {"none", &full, std::nullopt, off, false, false, false},
      {"unknown id", &full, 77, off, false, false, false},
      {"trash", &full, kTrash, off, false, false, std::nullopt},
      {"root", &full, 0, off, false, false, false},
      {"default", &full, 2, {true, true}, true, true, true},
      {"other", &full, 3, {true, false}, true, true, true},
      {"small tree, root", &small, 0, off, false, false, false},
      {"small tree, default", &small, 2, {true, true}, true, false, true},
  };
  for (const auto& c : cases) {
    // The default id 2 and the Trash id 9 are passed for both trees, although the small one has no
    // node 9.
    const auto state = categories::CategoryMenuStates(*c.tree, c.focused, 2, kTrash);
    EXPECT_EQ(state.setAsDefault, c.setAsDefault) << c.what;
    EXPECT_EQ(state.rename, c.rename) << c.what;
    EXPECT_EQ(state.del, c.del) << c.what;
    EXPECT_EQ(state.properties, c.properties) << c.what;
  }
  // Two nodes and a third make the difference for Delete.
  NodeList three = small;
  // The tree is a copy, so small still has two nodes for the last check. The count that decides
  // about Delete includes the root.
  three[0].children.push_back(Node("Another", 3, 0));
  EXPECT_TRUE(categories::CategoryMenuStates(three, 3, 2, kTrash).del);
  EXPECT_FALSE(categories::CategoryMenuStates(small, 2, 2, kTrash).del);
}

// ---- Names ------------------------------------------------------------------

TEST(CategoriesTree, NameLengthCountsUtf16Units) {
  // The limit is 38 units. Counting bytes would refuse 38 times é, which is 76 bytes; counting
  // characters would accept 19 clips and an x, which are 20 characters but 39 units.
  const std::string clip = "\xF0\x9F\x93\x8E";  // one character, two UTF-16 units
  const std::string eAcute = "\xC3\xA9";        // two bytes, one unit
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const struct {
    std::string name;
    bool tooLong;
  } cases[] = {
      {"", false},
      {std::string(38, 'x'), false},
      {std::string(39, 'x'), true},
      {repeat(eAcute, 38), false},  // 76 bytes, 38 characters
      {repeat(eAcute, 39), true},
      {repeat(clip, 19), false},    // 38 units
      {repeat(clip, 19) + "x", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(categories::CategoryNameTooLong(c.name), c.tooLong) << c.name.size() << " bytes";
  }
}

TEST(CategoriesTree, IconForTheSpecialIds) {
  // The root is known by id 0 without being told, while the default and Trash ids are arguments.
  // An id that matches none of them gets the normal icon.
  EXPECT_EQ(categories::IconFor(0, 2, kTrash), NodeIcon::Root);
  EXPECT_EQ(categories::IconFor(2, 2, kTrash), NodeIcon::Default);
  EXPECT_EQ(categories::IconFor(kTrash, 2, kTrash), NodeIcon::Trash);
  EXPECT_EQ(categories::IconFor(3, 2, kTrash), NodeIcon::Normal);
}

}  // namespace
