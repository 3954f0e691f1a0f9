// The header checks of picture files offered alone (PNG, JPEG, GIF), the
// bounds a decoded picture keeps, and the bitmap file it is stored as.
#include "capture/clip_storage.h"
#include "capture/encoded_picture.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const capture::Bytes bytes = fuzz::Bytes(data, size);
  using capture::EncodedFormat;
  for (const EncodedFormat format : {EncodedFormat::Png, EncodedFormat::Jpeg, EncodedFormat::Gif}) {
    const std::optional<capture::PictureSize> header = capture::EncodedPictureSize(format, bytes);
    const std::optional<capture::PictureSize> kept = capture::CheckEncodedPicture(format, bytes);
    FUZZ_CHECK(!kept || header);
    if (!header) continue;
    FUZZ_CHECK(header->width > 0 && header->height > 0);
    // The check passes exactly what the bounds allow of what the header says.
    FUZZ_CHECK(kept.has_value() == capture::IsDecodedPictureKept(header->width, header->height));
    if (!kept) continue;
    FUZZ_CHECK(kept->width == header->width && kept->height == header->height);
    FUZZ_CHECK(capture::NewBmpFileSize(kept->width, kept->height) <= 0xFFFFFFFFull);
    // A small one is made as the bitmap file that every reader takes.
    if (capture::NewBmpFileSize(kept->width, kept->height) <= (1u << 20)) {
      capture::BmpCanvas canvas = capture::NewBmpCanvas(kept->width, kept->height);
      FUZZ_CHECK(canvas.file.size() == capture::NewBmpFileSize(kept->width, kept->height));
      const std::optional<capture::DibLayout> layout =
          capture::InspectDib(capture::DibFromBmpFile(canvas.file));
      FUZZ_CHECK(layout && layout->width == kept->width && layout->height == kept->height);
    }
  }

  // Any bytes as BGRA pixels onto white: never darker than the pixel, the
  // pixel itself where it is opaque, white where it is transparent.
  const std::size_t pixels = size / 4;
  std::vector<std::uint8_t> bgr(pixels * 3);
  capture::BgraOntoWhite(data, pixels, bgr.data());
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t alpha = data[4 * i + 3];
    for (int c = 0; c < 3; ++c) {
      const std::uint8_t in = data[4 * i + c], out = bgr[3 * i + c];
      FUZZ_CHECK(out >= in);
      if (alpha == 255) FUZZ_CHECK(out == in);
      if (alpha == 0) FUZZ_CHECK(out == 255);
    }
  }
  return 0;
}
