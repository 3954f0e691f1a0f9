/*
 * Cuts text at CR LF, CR or LF and normalises breaks and blanks. TextLines keeps empty lines;
 * BoundedLines first narrows the text to a window of bytes and then picks entries from it. The
 * lists hold copies, while TrimBlanks returns a view into its argument.
 */
#include "text/lines.h"

namespace text {

std::vector<std::string> TextLines(std::string_view text) {
  // The largest size_t serves as no limit.
  return TextLines(text, std::string_view::npos);
}

std::vector<std::string> TextLines(std::string_view text, std::size_t maxLines) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size() && lines.size() < maxLines) {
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

namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

std::vector<std::string> BoundedLines(std::string_view text, const ListBounds& bounds,
                                      ListEnd end) {
  if (bounds.maxEntries == 0) return {};
  std::string_view window = text;
  if (text.size() > bounds.maxBytes) {
    if (end == ListEnd::First) {
      window = text.substr(0, bounds.maxBytes);
      // The last line is whole only when a break follows it.
      if (!IsLineBreak(text[bounds.maxBytes])) {
        const std::size_t lastBreak = window.find_last_of("\r\n");
        window = window.substr(0, lastBreak == std::string_view::npos ? 0 : lastBreak);
      }
    } else {
      const std::size_t start = text.size() - bounds.maxBytes;
      window = text.substr(start);
      // The first line is whole only when a break comes before it.
      if (!IsLineBreak(text[start - 1])) {
        const std::size_t firstBreak = window.find_first_of("\r\n");
        window = window.substr(firstBreak == std::string_view::npos ? window.size() : firstBreak);
      }
    }
  }
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < window.size()) {
    std::size_t stop = window.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) stop = window.size();
    const std::string_view line = window.substr(start, stop - start);
    if (!line.empty() && line.size() <= bounds.maxEntryBytes) {
      lines.push_back(line);
      // The first entries are all there is to take.
      if (end == ListEnd::First && lines.size() == bounds.maxEntries) break;
    }
    // Steps over one character only: the LF of a CR LF then yields an empty line, which the test
    // above drops.
    start = stop + 1;
  }
  // For ListEnd::Last the whole window has to be read before the surplus at the front is known.
  const std::size_t skip =
      end == ListEnd::Last && lines.size() > bounds.maxEntries ? lines.size() - bounds.maxEntries : 0;
  return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(skip), lines.end());
}

std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      // Takes the LF along with its CR, or the pair would become two breaks.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// The casts keep bytes from 0x80 up, which may be negative as char, from being trimmed as blanks.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

}  // namespace text
