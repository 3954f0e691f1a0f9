// Text another program copied: the clip's name, the dropped-file name, the
// address a name or an editor line starts, lines, and the keys typing it.
#include <algorithm>
#include <map>
#include <utility>

#include "browse/launch_url.h"
#include "browse/viewer.h"
#include "capture/capture_core.h"
#include "fuzz_check.h"
#include "paste/send_keys.h"
#include "text/lines.h"
#include "text/utf.h"

namespace {

// Any character below 256 is typed by some key with some shift state.
class AnyKeyLayout : public paste::KeyboardLayout {
 public:
  std::optional<paste::KeyScan> KeyForChar(char16_t ch) const override {
    if (ch % 5 == 0) return std::nullopt;
    return paste::KeyScan{ch & 0xFF, ch % 8};
  }
};

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view clip = fuzz::Text(data, size);

  const std::string name = capture::NameFromText(clip);
  FUZZ_CHECK(text::Utf16Length(name) <= capture::kNameLength);
  // A short text is its own name, control characters turned into blanks.
  if (text::IsValidUtf8(clip) && text::Utf16Length(clip) <= capture::kNameLength) {
    std::string shown(clip);
    std::replace_if(shown.begin(), shown.end(), [](char c) { return c >= 0 && (c < ' ' || c == 0x7F); }, ' ');
    FUZZ_CHECK(name == shown);
  }

  const std::string filesName = capture::DroppedFilesName(clip);
  FUZZ_CHECK(filesName.size() <= capture::kNameLength);
  FUZZ_CHECK(std::all_of(filesName.begin(), filesName.end(),
                         [](char c) { return c >= 32 && c <= 126; }));

  const std::string url = capture::UrlFromName(clip);
  FUZZ_CHECK(clip.substr(0, url.size()) == url && url.find(' ') == std::string::npos);
  // Only web and mail addresses are handed to the shell to open.
  if (browse::IsSafeToLaunch(clip)) {
    // Judged as a browser reads it: without controls and blanks.
    const std::string read = browse::WithoutControlsAndBlanks(clip);
    const std::string scheme = text::UpperAscii(read.substr(0, read.find_first_of("/:") + 1));
    FUZZ_CHECK(scheme == "HTTP:" || scheme == "HTTPS:" || scheme == "FTP:" || scheme == "MAILTO:");
  }

  const std::size_t pointer = size == 0 ? 0 : data[0];
  if (const auto address = browse::HttpAddressInLine(clip, pointer))
    FUZZ_CHECK(address->url.compare(0, 7, "http://") == 0);

  std::size_t lineBytes = 0;
  for (const std::string& line : text::TextLines(clip)) {
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
    lineBytes += line.size();
  }
  FUZZ_CHECK(lineBytes <= clip.size());

  const std::string_view trimmed = text::TrimBlanks(clip);
  FUZZ_CHECK(trimmed.empty() ||
             (!IsBlankOrControl(trimmed.front()) && !IsBlankOrControl(trimmed.back())));

  const std::u16string units = text::Utf8ToUtf16(clip);
  FUZZ_CHECK(paste::KeyEventsForText(units, AnyKeyLayout()).size() == units.size());
  // Typed as it reads, each character's group lets go of every key and
  // character it presses, so no modifier is left down; no more groups than units.
  const auto typed = paste::KeyEventsForTypedText(units, AnyKeyLayout());
  FUZZ_CHECK(typed.size() <= units.size());
  for (const auto& group : typed) {
    std::map<std::pair<int, char16_t>, int> held;
    for (const paste::KeyEvent& event : group) held[{event.vk, event.unicode}] += event.up ? -1 : 1;
    for (const auto& entry : held) FUZZ_CHECK(entry.second == 0);
  }
  return 0;
}
