// BMP files, as stored pictures go back on the clipboard.
#include "capture/clip_storage.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const capture::Bytes dib = capture::DibFromBmpFile(fuzz::Bytes(data, size));
  if (dib.empty()) return 0;
  // What comes out is a whole DIB, and stays the same through a file of its own.
  const std::optional<capture::DibLayout> layout = capture::InspectDib(dib);
  FUZZ_CHECK(layout && layout->totalSize == dib.size());
  FUZZ_CHECK(capture::DibFromBmpFile(capture::BmpFileFromDib(dib)) == dib);
  return 0;
}
