// The category tree as the program holds it in memory: nodes with their
// category ids and icons, the helpers the category commands are built from,
// the tree blob kept in table CATS, and the rules for dragging and for the
// Categories menu.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace categories {

enum class NodeIcon : std::uint8_t { Root = 0, Normal = 1, Default = 2, Trash = 3 };

struct TreeNode {
  std::string name;        // CatName; "Stashling" for the root, "Trash" for Trash
  std::int64_t id = 0;     // the CATEGORIES row id; 0 for the root
  std::string idText;      // first column: the id as decimal text
  std::string parentText;  // second column: the parent's id as decimal text
  NodeIcon icon = NodeIcon::Normal;
  bool expanded = false;
  std::vector<TreeNode> children;  // in display order

  bool operator==(const TreeNode& other) const;
  bool operator!=(const TreeNode& other) const { return !(*this == other); }
};

// The top-level nodes in order. A loaded tree has exactly one: the root.
using NodeList = std::vector<TreeNode>;

// The ids from the top-level node down to a node, both included.
using IdPath = std::vector<std::int64_t>;

constexpr char kRootName[] = "Stashling";
constexpr char kTrashName[] = "Trash";
// Category names are limited to this many characters, counted as Windows
// counts them (UTF-16 code units).
constexpr std::size_t kMaxCategoryNameLength = 38;

// A node with the given data and its two columns filled from the ids.
TreeNode MakeNode(std::string name, std::int64_t id, std::int64_t parentId, NodeIcon icon);

// The first node with the id, in display order (depth first); null if none.
TreeNode* FindNode(NodeList& tree, std::int64_t id);
const TreeNode* FindNode(const NodeList& tree, std::int64_t id);

// The node that holds `node` among its children; null for a top-level node
// or a node that is not in the tree.
TreeNode* ParentOf(NodeList& tree, const TreeNode* node);
const TreeNode* ParentOf(const NodeList& tree, const TreeNode* node);

// True when `node` lies below `ancestor` (at any depth, not the node itself).
bool IsDescendant(const TreeNode& ancestor, const TreeNode* node);

// The path of the first node with the id; empty when there is none.
IdPath PathTo(const NodeList& tree, std::int64_t id);

// Moves the first node with `id`, with its subtree, to be the last child of
// the first node with `targetId`. Refuses (false, tree unchanged) when either
// is missing or the target is the node itself or lies below it.
bool MoveNode(NodeList& tree, std::int64_t id, std::int64_t targetId);

// Takes the first node with the id, with its subtree, out of the tree.
std::optional<TreeNode> RemoveNode(NodeList& tree, std::int64_t id);

// The ids of the node and of every node below it, in display order.
std::vector<std::int64_t> SubtreeIds(const TreeNode& node);

// Number of nodes at every level.
std::size_t CountNodes(const NodeList& tree);

// The icon a category node shows for the two special ids.
NodeIcon IconFor(std::int64_t id, std::int64_t defaultId, std::int64_t trashId);

// Category names count UTF-16 code units, as the name dialog does.
bool CategoryNameTooLong(const std::string& utf8);

// ---- The tree blob ---------------------------------------------------------

// Depth first, behind a magic and a format version, so that a later format
// can still read the blobs of this one.
std::vector<std::uint8_t> SerializeTree(const NodeList& tree);
// nullopt for anything that is not a whole blob of a known version: wrong
// magic, unknown version, truncated data, trailing bytes, an icon or flag
// out of range, counts the data cannot hold, or nesting deeper than
// kMaxTreeDepth.
std::optional<NodeList> DeserializeTree(const std::vector<std::uint8_t>& blob);
constexpr int kMaxTreeDepth = 512;

// ---- Drag and drop ---------------------------------------------------------

// May the dragged category be dropped on the target? Not on itself, not on
// Trash, not below itself, not on its present parent; the root node is a
// valid target (the category becomes top-level); the root cannot be dragged.
bool CanDropCategory(const IdPath& dragged, const IdPath& target, std::int64_t trashId);
// The same, looked up by id in a tree.
bool CanDropCategory(const NodeList& tree, std::int64_t draggedId, std::int64_t targetId,
                     std::int64_t trashId);

// May clips from the clip list be dropped on the node? Any node but the
// category they are shown from and the root; Trash is fine.
bool CanDropClips(std::int64_t targetId, std::optional<std::int64_t> currentCategoryId);

// ---- Categories menu and the tree's context menu ---------------------------

struct MenuItemState {
  bool enabled = false;
  bool checked = false;
  bool operator==(const MenuItemState& o) const {
    return enabled == o.enabled && checked == o.checked;
  }
};

struct CategoryMenuState {
  MenuItemState setAsDefault;
  bool rename = false;
  bool del = false;
  // nullopt: leave the item as it is (Trash focused).
  std::optional<bool> properties = false;
};

// The four items' states for the focused node (nullopt: none focused).
CategoryMenuState CategoryMenuStates(const NodeList& tree, std::optional<std::int64_t> focusedId,
                                     std::int64_t defaultId, std::int64_t trashId);

}  // namespace categories
