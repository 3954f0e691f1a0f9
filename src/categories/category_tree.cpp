#include "categories/category_tree.h"

#include <algorithm>
#include <utility>

#include "text/byte_fields.h"
#include "text/utf.h"

namespace categories {

namespace {

// One body for the const and the mutable lookups: List is NodeList or
// const NodeList.
template <typename List>
auto FindIn(List& nodes, std::int64_t id) -> decltype(&nodes[0]) {
  for (auto& node : nodes) {
    if (node.id == id) return &node;
    if (auto found = FindIn(node.children, id)) return found;
  }
  return nullptr;
}

template <typename List>
auto ParentIn(List& nodes, const TreeNode* child) -> decltype(&nodes[0]) {
  for (auto& node : nodes) {
    for (const auto& c : node.children) {
      if (&c == child) return &node;
    }
    if (auto found = ParentIn(node.children, child)) return found;
  }
  return nullptr;
}

bool PathIn(const NodeList& nodes, std::int64_t id, IdPath& path) {
  for (const auto& node : nodes) {
    path.push_back(node.id);
    if (node.id == id || PathIn(node.children, id, path)) return true;
    path.pop_back();
  }
  return false;
}

// Child indices from the top level down to the node.
bool IndexPathIn(const NodeList& nodes, const TreeNode* wanted, std::vector<std::size_t>& path) {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    path.push_back(i);
    if (&nodes[i] == wanted || IndexPathIn(nodes[i].children, wanted, path)) return true;
    path.pop_back();
  }
  return false;
}

void CollectIds(const TreeNode& node, std::vector<std::int64_t>& ids) {
  ids.push_back(node.id);
  for (const auto& child : node.children) CollectIds(child, ids);
}

// ---- Blob layout -----------------------------------------------------------
//
//   "SLCT"  u16 version  u32 top-level count  node*
//   node:   str name  i64 id  str idText  str parentText  u8 icon  u8 expanded
//           u32 child count  node*
//   str:    u32 byte length  UTF-8 bytes
//
// Integers are little-endian whatever the machine.

constexpr std::uint8_t kMagic[4] = {'S', 'L', 'C', 'T'};
constexpr std::uint16_t kVersion = 1;
// The fewest bytes a node can take: three empty strings and the fixed fields.
constexpr std::uint64_t kMinNodeBytes = 4 + 8 + 4 + 4 + 1 + 1 + 4;

void WriteNodes(text::ByteWriter& w, const NodeList& nodes) {
  w.U32(static_cast<std::uint32_t>(nodes.size()));
  for (const auto& node : nodes) {
    w.Str(node.name);
    w.I64(node.id);
    w.Str(node.idText);
    w.Str(node.parentText);
    w.U8(static_cast<std::uint8_t>(node.icon));
    w.U8(node.expanded ? 1 : 0);
    WriteNodes(w, node.children);
  }
}

// depth: the level the nodes of this list sit at, 1 for the top level.
bool ReadNodes(text::ByteReader& r, NodeList& nodes, int depth) {
  std::uint32_t count;
  if (!r.U32(count)) return false;
  if (count > 0 && depth > kMaxTreeDepth) return false;
  // Every node takes at least kMinNodeBytes, so a count the rest of the blob
  // cannot hold is refused before anything is allocated for it.
  if (count > r.Remaining() / kMinNodeBytes) return false;
  nodes.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    TreeNode node;
    std::uint8_t icon, expanded;
    if (!r.Str(node.name) || !r.I64(node.id) || !r.Str(node.idText) ||
        !r.Str(node.parentText) || !r.U8(icon) || !r.U8(expanded)) {
      return false;
    }
    if (icon > static_cast<std::uint8_t>(NodeIcon::Trash) || expanded > 1) return false;
    node.icon = static_cast<NodeIcon>(icon);
    node.expanded = expanded == 1;
    if (!ReadNodes(r, node.children, depth + 1)) return false;
    nodes.push_back(std::move(node));
  }
  return true;
}

}  // namespace

bool TreeNode::operator==(const TreeNode& o) const {
  return name == o.name && id == o.id && idText == o.idText && parentText == o.parentText &&
         icon == o.icon && expanded == o.expanded && children == o.children;
}

TreeNode MakeNode(std::string name, std::int64_t id, std::int64_t parentId, NodeIcon icon) {
  TreeNode node;
  node.name = std::move(name);
  node.id = id;
  node.idText = std::to_string(id);
  node.parentText = std::to_string(parentId);
  node.icon = icon;
  return node;
}

TreeNode* FindNode(NodeList& tree, std::int64_t id) { return FindIn(tree, id); }
const TreeNode* FindNode(const NodeList& tree, std::int64_t id) { return FindIn(tree, id); }

TreeNode* ParentOf(NodeList& tree, const TreeNode* node) {
  return node ? ParentIn(tree, node) : nullptr;
}
const TreeNode* ParentOf(const NodeList& tree, const TreeNode* node) {
  return node ? ParentIn(tree, node) : nullptr;
}

bool IsDescendant(const TreeNode& ancestor, const TreeNode* node) {
  if (!node) return false;
  for (const auto& child : ancestor.children) {
    if (&child == node || IsDescendant(child, node)) return true;
  }
  return false;
}

IdPath PathTo(const NodeList& tree, std::int64_t id) {
  IdPath path;
  if (!PathIn(tree, id, path)) path.clear();
  return path;
}

bool MoveNode(NodeList& tree, std::int64_t id, std::int64_t targetId) {
  TreeNode* node = FindNode(tree, id);
  TreeNode* target = FindNode(tree, targetId);
  if (!node || !target || node == target || IsDescendant(*node, target)) return false;
  // Taking the node out shifts its later siblings, so the target is found
  // again by its position, corrected for the gap the node leaves.
  std::vector<std::size_t> from, to;
  IndexPathIn(tree, node, from);
  IndexPathIn(tree, target, to);
  const std::size_t level = from.size() - 1;
  if (to.size() > level && std::equal(from.begin(), from.begin() + level, to.begin()) &&
      to[level] > from[level]) {
    --to[level];
  }
  std::optional<TreeNode> moved = RemoveNode(tree, id);
  NodeList* nodes = &tree;
  TreeNode* newParent = nullptr;
  for (std::size_t index : to) {
    newParent = &(*nodes)[index];
    nodes = &newParent->children;
  }
  newParent->children.push_back(std::move(*moved));
  return true;
}

std::optional<TreeNode> RemoveNode(NodeList& tree, std::int64_t id) {
  TreeNode* node = FindNode(tree, id);
  if (!node) return std::nullopt;
  TreeNode* parent = ParentOf(tree, node);
  NodeList& siblings = parent ? parent->children : tree;
  const auto index = node - siblings.data();
  TreeNode taken = std::move(siblings[index]);
  siblings.erase(siblings.begin() + index);
  return taken;
}

std::vector<std::int64_t> SubtreeIds(const TreeNode& node) {
  std::vector<std::int64_t> ids;
  CollectIds(node, ids);
  return ids;
}

std::size_t CountNodes(const NodeList& tree) {
  std::size_t count = 0;
  for (const auto& node : tree) count += 1 + CountNodes(node.children);
  return count;
}

NodeIcon IconFor(std::int64_t id, std::int64_t defaultId, std::int64_t trashId) {
  if (id == 0) return NodeIcon::Root;
  if (id == trashId) return NodeIcon::Trash;
  if (id == defaultId) return NodeIcon::Default;
  return NodeIcon::Normal;
}

bool CategoryNameTooLong(const std::string& utf8) {
  return text::Utf16Length(utf8) > kMaxCategoryNameLength;
}

std::vector<std::uint8_t> SerializeTree(const NodeList& tree) {
  text::ByteWriter w;
  w.Raw(kMagic, sizeof kMagic);
  w.U16(kVersion);
  WriteNodes(w, tree);
  return w.TakeBytes();
}

std::optional<NodeList> DeserializeTree(const std::vector<std::uint8_t>& blob) {
  text::ByteReader r(blob.data(), blob.size());
  std::uint16_t version;
  if (!r.Expect(kMagic, sizeof kMagic) || !r.U16(version)) return std::nullopt;
  // Version 1 is the only layout so far; a newer one is not guessed at.
  if (version != kVersion) return std::nullopt;
  NodeList tree;
  if (!ReadNodes(r, tree, 1) || !r.AtEnd()) return std::nullopt;
  return tree;
}

bool CanDropCategory(const IdPath& dragged, const IdPath& target, std::int64_t trashId) {
  if (dragged.empty() || target.empty()) return false;
  // The root is the single top-level node and stays where it is.
  if (dragged.size() == 1 || dragged.back() == 0) return false;
  if (trashId != 0 && target.back() == trashId) return false;
  // The node itself and everything below it start with the node's path.
  if (target.size() >= dragged.size() &&
      std::equal(dragged.begin(), dragged.end(), target.begin())) {
    return false;
  }
  // Its present parent: the same place it already is.
  if (target.size() + 1 == dragged.size() &&
      std::equal(target.begin(), target.end(), dragged.begin())) {
    return false;
  }
  return true;
}

bool CanDropCategory(const NodeList& tree, std::int64_t draggedId, std::int64_t targetId,
                     std::int64_t trashId) {
  return CanDropCategory(PathTo(tree, draggedId), PathTo(tree, targetId), trashId);
}

bool CanDropClips(std::int64_t targetId, std::optional<std::int64_t> currentCategoryId) {
  if (targetId == 0) return false;
  return !currentCategoryId || *currentCategoryId != targetId;
}

CategoryMenuState CategoryMenuStates(const NodeList& tree, std::optional<std::int64_t> focusedId,
                                     std::int64_t defaultId, std::int64_t trashId) {
  CategoryMenuState state;  // everything off and unchecked
  if (!focusedId || !FindNode(tree, *focusedId)) return state;
  const std::int64_t id = *focusedId;
  if (trashId != 0 && id == trashId) {
    state.properties.reset();  // Trash keeps whatever the item showed
    return state;
  }
  const bool isRoot = id == 0;
  const bool isDefault = !isRoot && id == defaultId;
  state.setAsDefault = {!isRoot, isDefault};
  state.rename = !isRoot;
  state.properties = !isRoot;
  // With fewer than three nodes the only category left must stay.
  state.del = !isRoot && CountNodes(tree) >= 3;
  return state;
}

}  // namespace categories
