// The header of an enhanced metafile, the picture size read from it and the
// viewer's fitting of that size.
#include "browse/viewer.h"
#include "capture/clip_storage.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<capture::PictureSize> picture =
      capture::EmfPictureSize(fuzz::Bytes(data, size));
  if (!picture) return 0;
  FUZZ_CHECK(picture->width > 0 && picture->height > 0);
  // Scale mode fits it into the box, or shows it at the smallest percentage.
  const browse::PictureBox box = browse::ScaleToFit(picture->width, picture->height, 640, 480);
  FUZZ_CHECK((box.width <= 630 && box.height <= 470) ||
             (box.width == picture->width / 100 && box.height == picture->height / 100));
  return 0;
}
