// The file-drop list that a "Drop Files" clip goes back on the clipboard as.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace paste {

// The file-drop (CF_HDROP) block, byte for byte: a 20-byte header (offset of
// the list 20, drop point 0,0, non-client flag 0, wide flag 0, each a
// little-endian 32-bit value), then each name followed by one zero byte, then
// two zero bytes. The names are single-byte text (the system code page).
std::vector<std::uint8_t> FileDropBlock(const std::vector<std::string>& names);

}  // namespace paste
