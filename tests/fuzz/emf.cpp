// The header of an enhanced metafile and the picture size read from it.
#include "capture/clip_storage.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<capture::PictureSize> picture =
      capture::EmfPictureSize(fuzz::Bytes(data, size));
  FUZZ_CHECK(!picture || (picture->width > 0 && picture->height > 0));
  return 0;
}
