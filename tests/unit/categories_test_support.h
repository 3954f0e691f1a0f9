// Readable test failures for category trees: a node prints as one line with
// its children nested in braces.
#pragma once

#include <ostream>

#include "categories/category_tree.h"

namespace categories {

inline void PrintTo(const TreeNode& node, std::ostream* out) {
  *out << "{\"" << node.name << "\" id=" << node.id << " [" << node.idText << "|"
       << node.parentText << "] icon=" << static_cast<int>(node.icon)
       << (node.expanded ? " open" : "");
  for (const auto& child : node.children) {
    *out << " ";
    PrintTo(child, out);
  }
  *out << "}";
}

}  // namespace categories
