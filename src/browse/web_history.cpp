/*
 * Checks visited addresses and keeps them without duplicates. Load rebuilds the state from the
 * file's bytes, and Record then decides what may be appended, so a file has to be loaded before
 * locations are recorded. The vector keeps the visiting order and the set finds duplicates; both
 * change together.
 */
#include "browse/web_history.h"

#include <algorithm>
#include <array>

#include "text/utf.h"

namespace browse {

bool IsHistoryAddress(std::string_view line) {
  static constexpr std::array<std::string_view, 3> kSchemes{"HTTP://", "HTTPS://", "FTP://"};
  if (line.size() > kMaxAddressLength) return false;
  const std::string upper = text::UpperAscii(line.substr(0, 8));
  const auto scheme = std::find_if(kSchemes.begin(), kSchemes.end(), [&](std::string_view s) {
    return upper.compare(0, s.size(), s) == 0;
  });
  if (scheme == kSchemes.end() || line.size() == scheme->size()) return false;
  // No blanks or control characters; bytes above 127 (UTF-8) are allowed.
  return std::all_of(line.begin(), line.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte != 0x7F;
  });
}

void WebHistory::Load(std::string_view bytes, bool full) {
  addresses_.clear();
  known_.clear();
  bytes_ = bytes.size();
  full_ = full || bytes.size() >= kMaxHistoryBytes;
  lineOpen_ = !bytes.empty() && bytes.back() != '\n';
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    // Without a line feed `end` is npos, and end + 1 would wrap to 0: nothing would be removed and
    // the loop would not end.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!IsHistoryAddress(line)) continue;
    if (known_.emplace(line).second) addresses_.emplace_back(line);
  }
}

std::string WebHistory::Record(std::string_view location) {
  if (full_ || !IsHistoryAddress(location)) return {};
  if (known_.find(location) != known_.end()) return {};
  std::string line = lineOpen_ ? "\r\n" : "";
  line.append(location);
  line += "\r\n";
  // A line that reaches the limit exactly still fits. Past it full_ stays set, so a shorter
  // address is refused later too.
  if (bytes_ + line.size() > kMaxHistoryBytes) {
    full_ = true;
    return {};
  }
  bytes_ += line.size();
  lineOpen_ = false;
  addresses_.emplace_back(location);
  known_.emplace(location);
  return line;
}

}  // namespace browse
