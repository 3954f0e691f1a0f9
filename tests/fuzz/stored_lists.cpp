// A list kept as one text of lines (a rule order, a backup list), read within
// bounds. The first three bytes choose the bounds (entries, entry bytes and
// bytes looked at) and the fourth the end read from; the rest is the list.
#include <string>

#include "fuzz_check.h"
#include "text/lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const text::ListBounds bounds{data[0] % 16u, data[1] % 64u, data[2] * 4u};
  const text::ListEnd end = data[3] % 2 ? text::ListEnd::Last : text::ListEnd::First;
  const std::string_view list = fuzz::Text(data + 4, size - 4);

  const std::vector<std::string> entries = text::BoundedLines(list, bounds, end);
  FUZZ_CHECK(entries.size() <= bounds.maxEntries);
  std::size_t bytes = 0;
  for (const std::string& entry : entries) {
    FUZZ_CHECK(!entry.empty() && entry.size() <= bounds.maxEntryBytes);
    FUZZ_CHECK(entry.find_first_of("\r\n") == std::string::npos);
    bytes += entry.size() + 1;
  }
  // Only the bytes looked at make entries.
  FUZZ_CHECK(bytes <= bounds.maxBytes + 1);
  // Within every bound, the list reads as its non-empty lines.
  if (list.size() <= bounds.maxBytes) {
    std::vector<std::string> lines;
    for (std::string& line : text::TextLines(list))
      if (!line.empty() && line.size() <= bounds.maxEntryBytes) lines.push_back(std::move(line));
    if (lines.size() <= bounds.maxEntries) FUZZ_CHECK(entries == lines);
  }
  return 0;
}
