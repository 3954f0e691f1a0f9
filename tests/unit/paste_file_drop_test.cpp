#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture/capture_core.h"
#include "paste/file_drop.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The DROPFILES header: list at offset 20, drop point, non-client and wide flags all zero.
const Bytes kHeader = {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The header and then the bytes of the literal, its own zeros included.
template <std::size_t N>
Bytes HeaderAnd(const char (&list)[N]) {
  Bytes block = kHeader;
  block.insert(block.end(), list, list + N - 1);
  return block;
}

struct BlockCase {
  std::vector<std::string> names;
  Bytes block;
};

TEST(PasteFileDropBlock, HeaderNamesAndListEndByteForByte) {
  const std::vector<BlockCase> cases = {
      {{"C:\\a.txt", "D:\\dir\\b", "\xE9.doc"}, HeaderAnd("C:\\a.txt\0D:\\dir\\b\0\xE9.doc\0\0\0")},
      {{"x"}, HeaderAnd("x\0\0\0")},
  };
  for (const BlockCase& c : cases) {
    const Bytes block = paste::FileDropBlock(c.names);
    EXPECT_EQ(block, c.block) << c.names.front();
    // The list lies wholly inside the block, as a reader of the clipboard checks it.
    EXPECT_EQ(capture::DroppedFileCount(block), c.names.size()) << c.names.front();
  }
}

}  // namespace
