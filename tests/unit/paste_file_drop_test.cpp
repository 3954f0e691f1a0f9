#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture/capture_core.h"
#include "paste/file_drop.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

struct LinesCase {
  const char* label;
  std::string text;
  Lines lines;
};

TEST(PasteFileListLines, SplitsAsATextControlShowsLines) {
  const std::vector<LinesCase> cases = {
      {"empty text", "", {}},
      {"one line without a break", "C:\\a.txt", {"C:\\a.txt"}},
      {"final CR LF adds no line", "C:\\a.txt\r\n", {"C:\\a.txt"}},
      {"final lone LF adds no line", "C:\\a.txt\n", {"C:\\a.txt"}},
      {"final lone CR adds no line", "C:\\a.txt\r", {"C:\\a.txt"}},
      {"CR LF, lone LF and lone CR all split", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
      {"empty lines inside are kept", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a break alone is one empty line", "\r\n", {""}},
      {"two breaks are two empty lines", "\r\n\r\n", {"", ""}},
      {"blanks are not trimmed", " C:\\a b.txt \r\n", {" C:\\a b.txt "}},
      {"bytes outside ASCII pass through", "C:\\Gr\xC3\xBC\xC3\x9F\x65\r\nD:\\x", {"C:\\Gr\xC3\xBC\xC3\x9F\x65", "D:\\x"}},
  };
  for (const LinesCase& c : cases) {
    EXPECT_EQ(paste::FileListLines(c.text), c.lines) << c.label;
  }
}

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
