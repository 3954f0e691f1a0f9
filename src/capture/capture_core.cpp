#include "capture/capture_core.h"

#include <array>

#include "store/settings.h"
#include "text/lines.h"
#include "text/utf.h"

namespace capture {

namespace {

using text::TrimBlanks;

// The clipboard's text ends at its first NUL; the bytes after it are padding.
std::string_view UpToNul(std::string_view s) {
  const std::size_t nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }

}  // namespace

int KindCode(ClipKind kind) {
  switch (kind) {
    case ClipKind::Rtf: return 5;
    case ClipKind::Text: return 4;
    case ClipKind::Bitmap:
    case ClipKind::Metafile: return 6;
    case ClipKind::DropFiles: return 7;
  }
  return 4;
}

std::optional<ClipKind> ChooseContentKind(const ClipboardContent& content, bool ignoreDroppedFiles) {
  if (content.richText) return ClipKind::Rtf;
  if (content.text) return ClipKind::Text;
  if (auto image = ChooseImageKind(content)) return image;
  if (content.droppedFiles && !ignoreDroppedFiles) return ClipKind::DropFiles;
  return std::nullopt;
}

std::optional<ClipKind> ChooseImageKind(const ClipboardContent& content) {
  if (content.bitmap) return ClipKind::Bitmap;
  if (content.metafile) return ClipKind::Metafile;
  return std::nullopt;
}

std::optional<OtherContent> ChooseOtherContent(const ClipboardContent& content) {
  if (content.png) return OtherContent::Png;
  if (content.jpeg) return OtherContent::Jpeg;
  if (content.gif) return OtherContent::Gif;
  if (content.html) return OtherContent::Html;
  return std::nullopt;
}

namespace {

struct HeaderNumber {
  std::uint64_t value = 0;
  std::size_t lineEnd = 0;  // where the header line that holds it ends
};

// The number made of the decimal digits of the header line from `key` on
// (the key found before `searchEnd`); nullopt when the key is missing, the
// line has no digit, or the number passes the end of the text.
std::optional<HeaderNumber> HeaderOffset(std::string_view textPart, std::string_view key,
                                         std::size_t searchEnd) {
  const std::size_t start = textPart.substr(0, searchEnd).find(key);
  if (start == std::string_view::npos) return std::nullopt;
  HeaderNumber number;
  // The header line ends with CR LF; a bare CR or LF ends it just as well.
  number.lineEnd = textPart.find_first_of("\r\n", start);
  if (number.lineEnd == std::string_view::npos) number.lineEnd = textPart.size();
  bool anyDigit = false;
  for (std::size_t i = start; i < number.lineEnd; ++i) {
    const char c = textPart[i];
    if (c < '0' || c > '9') continue;
    anyDigit = true;
    number.value = number.value * 10 + static_cast<std::uint64_t>(c - '0');
    // Any offset past the data is as useless as an overflowing one; stop
    // before the number can wrap.
    if (number.value > textPart.size()) return std::nullopt;
  }
  if (!anyDigit) return std::nullopt;
  return number;
}

}  // namespace

HtmlFormatParts ParseHtmlFormat(std::string_view data) {
  const std::string_view textPart = UpToNul(data);
  HtmlFormatParts parts;

  // The HTML follows the header line that points at it; an offset into
  // the header, or bytes that are not UTF-8, are no HTML fragment.
  const std::optional<HeaderNumber> start =
      HeaderOffset(textPart, "StartHTML", std::string_view::npos);
  if (start && start->value >= start->lineEnd) {
    const std::string_view fragment =
        TrimBlanks(textPart.substr(static_cast<std::size_t>(start->value)));
    if (text::IsValidUtf8(fragment)) parts.fragment = std::string(fragment);
  }

  constexpr std::string_view kSourceUrl = "SourceURL:";
  const std::size_t source = textPart.find(kSourceUrl);
  if (source != std::string_view::npos) {
    const std::size_t valueStart = source + kSourceUrl.size();
    const std::size_t cr = textPart.find('\r', valueStart);
    if (cr != std::string_view::npos) {
      std::string_view value = textPart.substr(valueStart, cr - valueStart);
      // A line that ends with a bare LF must not pull the next header lines
      // into the address.
      const std::size_t lf = value.find('\n');
      if (lf != std::string_view::npos) value = value.substr(0, lf);
      parts.url = std::string(TrimBlanks(value));
    }
  }
  return parts;
}

std::string SelectedHtml(std::string_view data) {
  const std::string_view textPart = UpToNul(data);
  // The header ends where the HTML begins: a "StartFragment" further on is
  // part of the page, not of the header.
  std::size_t headerEnd = textPart.find('<');
  if (headerEnd == std::string_view::npos) headerEnd = textPart.size();
  const std::optional<HeaderNumber> start = HeaderOffset(textPart, "StartFragment:", headerEnd);
  const std::optional<HeaderNumber> end = HeaderOffset(textPart, "EndFragment:", headerEnd);
  if (start && end && start->value >= headerEnd && start->value <= end->value) {
    const std::string_view selected = textPart.substr(
        static_cast<std::size_t>(start->value), static_cast<std::size_t>(end->value - start->value));
    if (text::IsValidUtf8(selected)) return std::string(selected);
  }
  return ParseHtmlFormat(data).fragment;
}

std::string NameFromText(std::string_view utf8) {
  // No character of a name lies further in than this: a long text costs
  // nothing more than a short one.
  constexpr std::size_t kBytesOfName = kNameLength * 4 + 4;
  std::u16string units = text::Utf8ToUtf16(utf8.substr(0, kBytesOfName));
  if (units.size() > kNameLength) {
    std::size_t keep = kNameLength;
    if (IsHighSurrogate(units[keep - 1])) --keep;
    units.resize(keep);
  }
  // Line breaks, tabs and other control characters would garble the list.
  for (char16_t& unit : units) {
    if (unit < 0x20 || unit == 0x7F) unit = u' ';
  }
  return text::Utf16ToUtf8(units);
}

bool IsBlankText(std::string_view utf8) { return TrimBlanks(utf8).empty(); }

namespace {

// Hands each UTF-16 unit of the bytes up to the first NUL to `take`; with
// crLf every line break goes as CR LF.
template <typename Take>
void ForEachUnit(const std::vector<std::uint8_t>& bytes, bool crLf, Take&& take) {
  const auto unitAt = [&bytes](std::size_t i) {
    return static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t unit = unitAt(i);
    if (unit == u'\0') break;
    if (crLf && (unit == u'\r' || unit == u'\n')) {
      take(u'\r');
      take(u'\n');
      if (unit == u'\r' && i + 3 < bytes.size() && unitAt(i + 2) == u'\n') i += 2;
    } else {
      take(unit);
    }
  }
}

std::string Utf8FromUtf16Bytes(const std::vector<std::uint8_t>& bytes, bool crLf) {
  // Measured first, so a long text takes one allocation of its own size.
  std::size_t length = 0;
  const auto count = [&length](char32_t cp) { length += text::Utf8Length(cp); };
  text::Utf16Decoder counter;
  ForEachUnit(bytes, crLf, [&](char16_t unit) { counter.Add(unit, count); });
  counter.Finish(count);

  std::string out;
  out.reserve(length);
  const auto append = [&out](char32_t cp) { text::AppendUtf8(out, cp); };
  text::Utf16Decoder decoder;
  ForEachUnit(bytes, crLf, [&](char16_t unit) { decoder.Add(unit, append); });
  decoder.Finish(append);
  return out;
}

}  // namespace

std::string TextFromUtf16Bytes(const std::vector<std::uint8_t>& bytes) {
  return Utf8FromUtf16Bytes(bytes, /*crLf=*/false);
}

std::string TextWithCrLfFromUtf16Bytes(const std::vector<std::uint8_t>& bytes) {
  return Utf8FromUtf16Bytes(bytes, /*crLf=*/true);
}

bool IsPictureSizeKept(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

std::string DroppedFilesName(std::string_view listUtf8) {
  std::u16string units = text::Utf8ToUtf16(listUtf8);
  if (units.size() > kNameLength) units.resize(kNameLength);
  std::string name;
  name.reserve(units.size());
  for (const char16_t u : units) name += (u < 32 || u > 126) ? ' ' : static_cast<char>(u);
  return name;
}

std::string ImageName(int width, int height) {
  return "Image " + std::to_string(width) + " x " + std::to_string(height);
}

std::string UrlFromName(std::string_view name) {
  static constexpr std::array<std::string_view, 4> kSchemes{"http://", "mailto:", "https://",
                                                            "ftp://"};
  for (const std::string_view scheme : kSchemes) {
    if (name.substr(0, scheme.size()) == scheme) {
      return std::string(name.substr(0, name.find(' ')));
    }
  }
  return {};
}

bool ShouldCapture(const CaptureState& state) {
  if (!state.captureOn || state.skipNextCapture) return false;
  if (!state.ownerIsApplication && !state.mainWindowForeground) return true;
  return state.mainWindowForeground && state.browserShowing;
}

bool IsDoNotRecord(const RecordMarks& marks) {
  if (marks.excludeFromMonitor || marks.viewerIgnore) return true;
  return marks.includeInHistory.has_value() && *marks.includeInHistory == 0;
}

std::optional<std::uint32_t> DwordFromBytes(const std::vector<std::uint8_t>& data) {
  if (data.size() < 4) return std::nullopt;
  return static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
         (static_cast<std::uint32_t>(data[2]) << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
}

std::optional<DroppedFileList> ParseDroppedFiles(const std::vector<std::uint8_t>& block) {
  constexpr std::size_t kHeaderSize = 20;  // pFiles, pt.x, pt.y, fNC, fWide
  if (block.size() < kHeaderSize) return std::nullopt;
  const std::uint32_t listOffset = *DwordFromBytes(block);
  DroppedFileList list;
  list.wide = *DwordFromBytes({block.begin() + 16, block.begin() + 20}) != 0;
  if (listOffset < kHeaderSize || listOffset >= block.size()) return std::nullopt;

  const std::size_t unit = list.wide ? 2 : 1;
  auto isNul = [&](std::size_t at) {
    return list.wide ? (block[at] == 0 && block[at + 1] == 0) : block[at] == 0;
  };
  const auto* data = reinterpret_cast<const char*>(block.data());
  std::size_t at = listOffset;
  while (true) {
    const std::size_t pathStart = at;
    while (at + unit <= block.size() && !isNul(at)) at += unit;
    if (at + unit > block.size()) return std::nullopt;  // a path without its NUL
    const bool empty = at == pathStart;
    if (!empty) list.paths.emplace_back(data + pathStart, at - pathStart);
    at += unit;
    if (empty && !list.paths.empty()) return list;  // the closing NUL
    if (empty) {
      // The system's reader steps over the first path even when it is
      // empty, so an empty list needs its second NUL too.
      if (at + unit > block.size() || !isNul(at)) return std::nullopt;
      return list;
    }
  }
}

std::optional<std::size_t> DroppedFileCount(const std::vector<std::uint8_t>& block) {
  const std::optional<DroppedFileList> list = ParseDroppedFiles(block);
  if (!list) return std::nullopt;
  return list->paths.size();
}

bool LastCapturedText::IsRepeat(std::string_view text) {
  if (text == text_) return true;
  text_ = std::string(text);
  return false;
}

SizeLimits SizeLimitsFrom(const store::Settings& settings) {
  SizeLimits limits;
  limits.textOn = settings.ignoreText;
  limits.textSize = settings.textSize;
  limits.imageOn = settings.ignoreImage;
  limits.imageSize = settings.imageSize;
  return limits;
}

bool ExceedsSizeLimit(const SizeLimits& limits, ClipKind kind, std::int64_t size) {
  if (IsImageKind(kind)) return limits.imageOn && size > limits.imageSize;
  return limits.textOn && size > limits.textSize;
}

}  // namespace capture
