// Pictures other programs offer as files (PNG, JPEG, GIF) rather than as a
// bitmap: what their headers say before anything decodes them, the bounds a
// decoded picture must keep, and the bitmap file it is stored as, the form
// every reader of the store already shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "capture/clip_storage.h"

namespace capture {

enum class EncodedFormat { Png, Jpeg, Gif };

// The size a PNG says it has: the 8-byte signature, then an IHDR chunk of 13
// bytes with a correct CRC, sides from 1 to 2^31 - 1, a bit depth that goes
// with the colour type, compression and filter method 0 and interlace 0 or
// 1. nullopt for anything else.
std::optional<PictureSize> PngPictureSize(const Bytes& png);
// The size in the first start-of-frame segment of a JPEG (JFIF or Exif):
// SOI, then whole marker segments up to it. A frame that leaves its height
// to a later DNL segment, or none before the scan or the end, gives nullopt.
std::optional<PictureSize> JpegPictureSize(const Bytes& jpeg);
// The logical screen of a GIF87a or GIF89a file, both sides above zero.
std::optional<PictureSize> GifPictureSize(const Bytes& gif);
std::optional<PictureSize> EncodedPictureSize(EncodedFormat format, const Bytes& bytes);

// A picture is decoded only when the bitmap it becomes stays within what is
// kept of any clipboard bitmap: sides the program keeps (IsPictureSizeKept),
// and 24-bit pixel bits whose bitmap file a 32-bit size describes.
bool IsDecodedPictureKept(int width, int height);
// The size of the 24-bit bitmap file a picture of that size is stored as.
std::uint64_t NewBmpFileSize(int width, int height);

// The header check and the bounds together: the size to decode to, or
// nullopt when the bytes are not that format or the picture would be too large.
std::optional<PictureSize> CheckEncodedPicture(EncodedFormat format, const Bytes& bytes);

// A bitmap file (BMP) of a 24-bit, bottom-up picture, its pixel bits zero,
// for a decoder to fill row by row. Empty beyond IsDecodedPictureKept.
struct BmpCanvas {
  Bytes file;
  std::size_t bitsOffset = 0;  // where the bottom row starts
  std::size_t stride = 0;      // bytes per row, rounded up to four
  // The bytes of row y counted from the top, as decoders hand rows over.
  std::uint8_t* Row(int y, int height) {
    return file.data() + bitsOffset + static_cast<std::size_t>(height - 1 - y) * stride;
  }
};
BmpCanvas NewBmpCanvas(int width, int height);

// A row of 32-bit BGRA pixels (alpha not premultiplied) as 24-bit BGR drawn
// onto white: a bitmap file has no transparency, and a page is white.
void BgraOntoWhite(const std::uint8_t* bgra, std::size_t pixels, std::uint8_t* bgr);

}  // namespace capture
