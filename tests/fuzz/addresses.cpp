// Addresses and names another program chose, on their way out: the address
// handed to the shell, the HTML export's link, the CSV cell, and the
// address a browser (or whatever answers in its name) gave.
#include <string>

#include "browse/launch_url.h"
#include "capture/browser_url.h"
#include "fuzz_check.h"
#include "output/list_export.h"
#include "text/utf.h"

namespace {

// A byte that may not stand in an address handed to a command line.
bool BreaksACommandLine(unsigned char byte) {
  return byte <= 0x20 || byte == 0x7F || byte == '"' || byte == '<' || byte == '>';
}

bool HasControl(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t cp = text::DecodeUtf8(utf8, i);
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;
  }
  return false;
}

bool StartsWithScheme(const std::string& address) {
  const std::string upper = text::UpperAscii(address.substr(0, 8));
  for (std::string_view scheme : {"HTTP://", "HTTPS://", "FTP://", "MAILTO:"})
    if (upper.compare(0, scheme.size(), scheme) == 0) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::Text(data, size);

  // The scheme is judged as a browser reads the address.
  FUZZ_CHECK(browse::IsSafeToLaunch(input) ==
             browse::IsSafeToLaunch(browse::WithoutControlsAndBlanks(input)));
  const std::optional<std::string> address = browse::LaunchAddress(input);
  if (address) {
    FUZZ_CHECK(browse::IsSafeToLaunch(input));
    FUZZ_CHECK(StartsWithScheme(*address));
    FUZZ_CHECK(!HasControl(*address));
    for (char c : *address) FUZZ_CHECK(!BreaksACommandLine(static_cast<unsigned char>(c)));
    // Opening it again changes nothing.
    FUZZ_CHECK(browse::LaunchAddress(*address) == address);
  }

  // A link only to such an address; anything else is escaped text.
  const std::string cell = output::HtmlCellContent(input, false);
  if (cell.compare(0, 9, "<A HREF=\"") == 0) {
    FUZZ_CHECK(address.has_value());
    const std::string target = output::HtmlEscape(*address) + "\">";
    FUZZ_CHECK(cell.compare(9, target.size(), target) == 0);
  } else if (!input.empty()) {
    FUZZ_CHECK(cell == output::HtmlEscape(input));
  }

  // No CSV field starts as a formula, quoted or not.
  const std::string field = output::CsvField(input);
  std::string content = field;
  if (!field.empty() && field.front() == '"') {
    // Quoted: a field holding a quote always is.
    FUZZ_CHECK(field.size() >= 2 && field.back() == '"');
    content.clear();
    for (std::size_t i = 1; i + 1 < field.size(); ++i) {
      content += field[i];
      if (field[i] == '"') ++i;
    }
  }
  FUZZ_CHECK(!output::StartsAsFormula(content));
  FUZZ_CHECK(content == input || content == "'" + std::string(input));

  // What a browser's address may be.
  if (capture::IsStorableBrowserUrl(input)) {
    FUZZ_CHECK(text::IsValidUtf8(input) && !HasControl(input));
    FUZZ_CHECK(text::Utf16Length(input) <= capture::kMaxBrowserUrlLength);
  }
  if (const auto kept = capture::StorableAddressFromWindowInfo(input))
    FUZZ_CHECK(capture::IsStorableBrowserUrl(*kept));
  return 0;
}
