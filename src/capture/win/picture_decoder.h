// Pictures offered as files (PNG, JPEG, GIF) decoded by the Windows imaging
// component into the bitmap file a "Bitmap" clip holds.
#pragma once

#include <optional>

#include "capture/encoded_picture.h"

namespace capture::win {

struct DecodedPicture {
  Bytes bmp;  // a 24-bit bitmap file, transparency drawn onto white
  int width = 0;
  int height = 0;
};

// Decodes bytes already copied off the clipboard (never while it is open:
// a decoder may take its time). The header check and the size bounds of
// CheckEncodedPicture come first, and the size the decoder reports is held
// to the same bounds before the bitmap is made. nullopt when the bytes are
// not that format, do not decode, or make too large a picture.
std::optional<DecodedPicture> DecodePicture(EncodedFormat format, const Bytes& bytes);

}  // namespace capture::win
