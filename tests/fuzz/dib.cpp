// Packed DIBs (CF_DIB) and the BMP file made from them.
#include "capture/clip_storage.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const capture::Bytes dib = fuzz::Bytes(data, size);
  const std::optional<capture::DibLayout> layout = capture::InspectDib(dib);
  const capture::Bytes file = capture::BmpFileFromDib(dib);
  // Both functions must agree on what a usable DIB is: a rejected block gives an empty file, an
  // accepted one never does.
  FUZZ_CHECK(layout.has_value() == !file.empty());
  if (!layout) return 0;

  FUZZ_CHECK(layout->width > 0 && layout->height > 0);
  FUZZ_CHECK(layout->bitsOffset <= layout->totalSize && layout->totalSize <= dib.size());
  // The BMP file header takes 14 bytes, and input bytes past totalSize are dropped: 100 bytes with
  // a totalSize of 60 give a 74-byte file.
  FUZZ_CHECK(file.size() == 14 + layout->totalSize);
  // The file gives the same picture back.
  const capture::Bytes back = capture::DibFromBmpFile(file);
  // Compared with the used prefix only, since trailing bytes never reach the file.
  FUZZ_CHECK(back == capture::Bytes(dib.begin(), dib.begin() + layout->totalSize));
  const std::optional<capture::DibLayout> again = capture::InspectDib(back);
  FUZZ_CHECK(again && again->width == layout->width && again->height == layout->height &&
             again->bitsOffset == layout->bitsOffset && again->totalSize == layout->totalSize);
  return 0;
}
