#include "paste/file_drop.h"

namespace paste {

std::vector<std::string> FileListLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

std::vector<std::uint8_t> FileDropBlock(const std::vector<std::string>& names) {
  constexpr std::uint32_t kListOffset = 20;
  std::vector<std::uint8_t> block;
  // pFiles, then pt.x, pt.y, fNC and fWide, all zero.
  for (const std::uint32_t field : {kListOffset, 0u, 0u, 0u, 0u}) {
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
