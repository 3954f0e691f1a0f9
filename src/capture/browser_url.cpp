#include "capture/browser_url.h"

#include <array>

#include "text/utf.h"

namespace capture {
namespace {

constexpr std::string_view kOperaExe = "OPERA.EXE";

// An empty mark would be found in every title.
bool Contains(std::string_view text, std::string_view mark) {
  return !mark.empty() && text.find(mark) != std::string_view::npos;
}

bool IsBlank(std::string_view s) {
  return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

bool IsOpera(const ExeNameSource& exeName) {
  // An unset source counts as not Opera, since calling an empty std::function would throw.
  return exeName && ExeFileNameUpper(exeName()) == kOperaExe;
}

}  // namespace

std::string IETitleMarkFrom(const std::optional<std::string>& registryValue) {
  if (!registryValue || IsBlank(*registryValue)) return std::string(kDefaultIETitleMark);
  // A value that is not blank is kept untrimmed, so its outer spaces take part in the title match.
  return *registryValue;
}

std::string ExeFileNameUpper(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  // Only ASCII letters change, so the bytes of UTF-8 characters in a name stay intact.
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

std::string DdeServiceFor(std::string_view title, const ExeNameSource& exeName,
                          const BrowserMarks& marks) {
  // Testing the title first spares Internet Explorer windows the process lookup behind exeName.
  if (Contains(title, marks.ieTitleMark)) return "Iexplore";
  if (IsOpera(exeName)) return "Opera";
  if (Contains(title, "Netscape")) return "Netscape";
  return std::string();
}

bool IsAltBrowser(std::string_view title, const BrowserMarks& marks) {
  return Contains(title, marks.altBrowserTitle);
}

std::string AddressFromWindowInfo(std::string_view reply) {
  const std::size_t open = reply.find('"');
  if (open == std::string_view::npos) return std::string(reply);
  const std::size_t close = reply.find('"', open + 1);
  return std::string(reply.substr(open + 1, close == std::string_view::npos ? std::string_view::npos
                                                                             : close - open - 1));
}

bool IsStorableBrowserUrl(std::string_view url) {
  // Four bytes are at most two units: a longer text is too long to look at.
  if (url.size() > 4 * kMaxBrowserUrlLength || !text::IsValidUtf8(url)) return false;
  std::size_t units = 0;
  for (std::size_t i = 0; i < url.size();) {
    const char32_t cp = text::DecodeUtf8(url, i);
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    units += cp >= 0x10000 ? 2 : 1;
  }
  return units <= kMaxBrowserUrlLength;
}

std::optional<std::string> StorableAddressFromWindowInfo(std::string_view reply) {
  std::string address = AddressFromWindowInfo(reply);
  if (!IsStorableBrowserUrl(address)) return std::nullopt;
  return address;
}

std::string ListedText(std::string_view windowText, const std::function<std::string()>& askWindow) {
  if (windowText.empty()) return askWindow ? askWindow() : std::string();
  std::u16string units = text::Utf8ToUtf16(windowText);
  if (units.size() <= kListedTextLength) return std::string(windowText);
  units.resize(kListedTextLength);
  // Half a surrogate pair is no character.
  if (units.back() >= 0xD800 && units.back() <= 0xDBFF) units.pop_back();
  return text::Utf16ToUtf8(units);
}

std::string ReadAltBrowserURL(const std::vector<ListedWindow>& windows, std::string_view title,
                              std::string current) {
  static constexpr std::array<std::string_view, 4> kSchemes = {"http://", "ftp://", "https://",
                                                               "file://"};
  std::string result = current;
  const std::string* parentText = nullptr;
  bool childRead = false;
  bool done = false;
  for (const ListedWindow& window : windows) {
    if (done) break;
    if (window.parent) {
      // The browser's children are all listed right after it.
      if (childRead) break;
      parentText = &window.text;
      continue;
    }
    if (!parentText || *parentText != title) continue;
    childRead = true;
    // MyIE2 shows several address fields; its last one is the page's.
    const bool lastWins = Contains(*parentText, "MyIE2");
    for (std::string_view scheme : kSchemes) {
      const std::size_t at = window.text.find(scheme);
      if (at == std::string::npos) continue;
      result = window.text.substr(at);
      if (!lastWins) {
        done = true;
        break;
      }
    }
  }
  // Address bars that cut a long address show ".." at its end.
  if (result.size() > 2 && result.compare(result.size() - 2, 2, "..") == 0)
    result.resize(result.size() - 2);
  if (!IsStorableBrowserUrl(result)) return current;
  return result;
}

std::string ChooseCaptureUrl(const UrlSources& sources, const ExeNameSource& exeName,
                             const BrowserMarks& marks) {
  const auto storable = [](const std::string& url) {
    return IsStorableBrowserUrl(url) ? url : std::string();
  };
  std::string url = storable(sources.htmlUrl);
  const std::string tracked = storable(sources.trackedBrowserURL);
  if ((url.empty() && Contains(sources.title, marks.ieTitleMark)) ||
      Contains(sources.title, "Netscape") || IsOpera(exeName))
    url = tracked;
  if (url.empty() && IsAltBrowser(sources.title, marks)) url = tracked;
  if (url.empty() && sources.internalBrowserShowing) url = storable(sources.internalBrowserURL);
  return url;
}

}  // namespace capture
