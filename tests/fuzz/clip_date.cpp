// The Date text of a clip record, read with the locale's separator and
// day-half markers. Input: the date text, then optionally the separator, the
// AM marker and the PM marker, each after a byte 0x01.
#include <array>

#include "fuzz_check.h"
#include "text/clip_date.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = fuzz::Text(data, size);
  std::array<std::string_view, 4> fields;
  std::size_t count = 0;
  while (count < fields.size()) {
    const std::size_t cut = count + 1 < fields.size() ? rest.find('\x01') : std::string_view::npos;
    fields[count++] = rest.substr(0, cut);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  text::DateSettings settings;
  if (count > 1) settings.timeSeparator = std::string(fields[1]);
  if (count > 2) settings.amMarker = std::string(fields[2]);
  if (count > 3) settings.pmMarker = std::string(fields[3]);

  const std::optional<text::DateTime> when = text::ParseClipDate(fields[0], settings);
  if (!when) return 0;
  FUZZ_CHECK(when->year >= 1 && when->year <= 9999 && when->month >= 1 && when->month <= 12 &&
             when->day >= 1 && when->day <= 31);
  FUZZ_CHECK(when->hour >= 0 && when->hour <= 23 && when->minute >= 0 && when->minute <= 59 &&
             when->second >= 0 && when->second <= 59);
  // The fixed form of the same moment reads back as it.
  FUZZ_CHECK(text::ParseClipDate(text::FormatClipDate24(*when), text::DateSettings{}) == when);
  return 0;
}
