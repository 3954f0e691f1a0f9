#include "browse/viewer.h"

#include <algorithm>

#include "store/clip_kind.h"
#include "text/convert.h"
#include "text/rtf.h"
#include "text/utf.h"

namespace browse {

namespace {

// The characters of the longest line, counted as code points.
std::size_t LongestLine(std::string_view utf8) {
  std::size_t longest = 0;
  std::size_t line = 0;
  for (const char c : utf8) {
    if (c == '\n') {
      line = 0;
    } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      longest = std::max(longest, ++line);
    }
  }
  return longest;
}

}  // namespace

std::optional<std::string> ShownStartOfBigText(std::string_view payload) {
  // Too short to hold a line beyond the bound.
  if (payload.size() <= kShownCharacters) return std::nullopt;
  const std::string plain = text::PlainTextOfPayload(payload);
  if (payload.size() <= kWholeShownPayload && LongestLine(plain) <= kShownCharacters)
    return std::nullopt;
  const std::size_t total = text::Utf16Length(plain);
  if (total <= kShownCharacters) return plain;
  // Only the start is converted: no character shown lies further in.
  std::u16string units = text::Utf8ToUtf16(std::string_view(plain).substr(0, kShownCharacters * 4));
  std::size_t keep = kShownCharacters;
  if (units[keep - 1] >= 0xD800 && units[keep - 1] <= 0xDBFF) --keep;  // not half a pair
  units.resize(keep);
  return text::Utf16ToUtf8(units) + "\r\n\r\n[This clip is too long to show or edit here: "
         "the first " + std::to_string(keep) + " of its " + std::to_string(total) +
         " characters are shown. Paste, save or export it to use all of it.]";
}

bool WrapComments(std::string_view notes) {
  return notes.size() <= kWrappedCommentsBytes && LongestLine(notes) <= kWrappedCommentLine;
}

std::optional<LineAddress> HttpAddressInLine(std::string_view line, std::size_t pointerIndex) {
  const std::u16string text = text::Utf8ToUtf16(line);
  const std::size_t start = text.find(u"http://");
  if (start == std::u16string::npos) return std::nullopt;
  const std::size_t blank = text.find(u' ', start);
  const std::size_t end = blank == std::u16string::npos ? text.size() : blank + 1;
  return LineAddress{text::Utf16ToUtf8(std::u16string_view(text).substr(start, end - start)),
                     pointerIndex >= start && pointerIndex < end};
}

ImageMode ImageModeFromSetting(std::string_view imageScale) {
  if (imageScale == "1") return ImageMode::Scale;
  if (imageScale == "2") return ImageMode::Stretch;
  return ImageMode::Scroll;
}

PictureBox ScaleToFit(int pictureWidth, int pictureHeight, int boxWidth, int boxHeight) {
  PictureBox box;
  box.width = pictureWidth;
  box.height = pictureHeight;
  for (int percent = 100; percent >= kMinScalePercent; --percent) {
    if (box.height <= boxHeight - 10 && box.width <= boxWidth - 10) break;
    // In 64 bits: a large picture times 100 would not fit in an int.
    box.width = static_cast<int>(static_cast<std::int64_t>(pictureWidth) * percent / 100);
    box.height = static_cast<int>(static_cast<std::int64_t>(pictureHeight) * percent / 100);
  }
  box.left = (boxWidth - box.width - 5) / 2;
  box.top = (boxHeight - box.height - 5) / 2;
  return box;
}

std::optional<int> FontSizeFromText(std::string_view sizeText) {
  try {
    const int size = text::StrToInt(sizeText);
    if (size > 0) return size;
  } catch (const text::ConversionError&) {
    // Not a whole number: not applied, nothing reported.
  }
  return std::nullopt;
}

std::string WrittenBackType(const std::string& rowType, const std::vector<std::string>& lines,
                            const std::function<bool(const std::string&)>& fileExists) {
  // Compared exactly: the row's type is written back as it is.
  if (rowType != store::TypeName(store::ClipKind::DropFiles)) return rowType;
  for (const std::string& line : lines)
    if (!fileExists(line)) return std::string(store::TypeName(store::ClipKind::Text));
  return rowType;
}

}  // namespace browse
