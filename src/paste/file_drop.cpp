/*
 * Builds the file-drop block in one pass: the header fields, then the names in the given order,
 * then the closing zeros.
 */
#include "paste/file_drop.h"

namespace paste {

std::vector<std::uint8_t> FileDropBlock(const std::vector<std::string>& names) {
  constexpr std::uint32_t kListOffset = 20;
  std::vector<std::uint8_t> block;
  // pFiles, then pt.x, pt.y, fNC and fWide, all zero.
  for (const std::uint32_t field : {kListOffset, 0u, 0u, 0u, 0u}) {
    // Low byte first: 20 becomes 14 00 00 00 in hex.
    for (int shift = 0; shift < 32; shift += 8) block.push_back(static_cast<std::uint8_t>(field >> shift));
  }
  for (const std::string& name : names) {
    block.insert(block.end(), name.begin(), name.end());
    block.push_back(0);
  }
  block.insert(block.end(), 2, 0);
  return block;
}

}  // namespace paste
