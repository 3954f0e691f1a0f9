#include "capture/encoded_picture.h"

#include <cstring>
#include <limits>
#include <string_view>

#include "capture/capture_core.h"
#include "text/byte_fields.h"

namespace capture {

namespace {

std::uint32_t Be32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
unsigned Be16(const std::uint8_t* p) { return (unsigned(p[0]) << 8) | p[1]; }
unsigned Le16(const std::uint8_t* p) { return unsigned(p[0]) | (unsigned(p[1]) << 8); }

void PutLe16(std::uint8_t* p, unsigned v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool IsPngDepth(unsigned colourType, unsigned depth) {
  switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;  // grey
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;  // palette
    case 2:                                                               // RGB
    case 4:                                                               // grey, alpha
    case 6: return depth == 8 || depth == 16;                             // RGB, alpha
    default: return false;
  }
}

constexpr std::size_t kBmpHeadersSize = 14 + 40;  // file header, BITMAPINFOHEADER

std::uint64_t Stride24(int width) { return (static_cast<std::uint64_t>(width) * 24 + 31) / 32 * 4; }

}  // namespace

std::optional<PictureSize> PngPictureSize(const Bytes& png) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  constexpr std::size_t kIhdrEnd = 8 + 4 + 4 + 13 + 4;  // signature, length, type, data, CRC
  if (png.size() < kIhdrEnd || std::memcmp(png.data(), kSignature, sizeof kSignature) != 0)
    return std::nullopt;
  const std::uint8_t* chunk = png.data() + 8;
  if (Be32(chunk) != 13 || std::memcmp(chunk + 4, "IHDR", 4) != 0) return std::nullopt;
  const std::uint8_t* data = chunk + 8;
  if (text::Crc32(std::string_view(reinterpret_cast<const char*>(chunk + 4), 4 + 13)) !=
      Be32(data + 13)) return std::nullopt;
  const std::uint32_t width = Be32(data), height = Be32(data + 4);
  constexpr std::uint32_t kLargest = 0x7FFFFFFFu;  // the PNG bound for either side
  if (width == 0 || height == 0 || width > kLargest || height > kLargest) return std::nullopt;
  const unsigned depth = data[8], colourType = data[9];
  if (!IsPngDepth(colourType, depth) || data[10] != 0 || data[11] != 0 || data[12] > 1)
    return std::nullopt;
  return PictureSize{static_cast<int>(width), static_cast<int>(height)};
}

std::optional<PictureSize> JpegPictureSize(const Bytes& jpeg) {
  const std::size_t size = jpeg.size();
  if (size < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return std::nullopt;
  std::size_t at = 2;
  while (at < size) {
    if (jpeg[at] != 0xFF) return std::nullopt;
    // Any number of fill bytes may stand before a marker.
    while (at < size && jpeg[at] == 0xFF) ++at;
    if (at >= size) return std::nullopt;
    const unsigned marker = jpeg[at++];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length follows
    // The end, or the scan, before any frame: no size to be had.
    if (marker == 0xD9 || marker == 0xDA || marker == 0x00) return std::nullopt;
    if (at + 2 > size) return std::nullopt;
    const std::size_t length = Be16(&jpeg[at]);
    if (length < 2 || at + length > size) return std::nullopt;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                       marker != 0xCC;
    if (frame) {
      // Precision, height, width, component count.
      if (length < 8) return std::nullopt;
      const unsigned height = Be16(&jpeg[at + 3]), width = Be16(&jpeg[at + 5]);
      if (width == 0 || height == 0 || jpeg[at + 7] == 0) return std::nullopt;
      return PictureSize{static_cast<int>(width), static_cast<int>(height)};
    }
    at += length;
  }
  return std::nullopt;
}

std::optional<PictureSize> GifPictureSize(const Bytes& gif) {
  constexpr std::size_t kHeaderEnd = 6 + 7;  // signature and version, logical screen
  if (gif.size() < kHeaderEnd) return std::nullopt;
  if (std::memcmp(gif.data(), "GIF87a", 6) != 0 && std::memcmp(gif.data(), "GIF89a", 6) != 0)
    return std::nullopt;
  const unsigned width = Le16(&gif[6]), height = Le16(&gif[8]);
  if (width == 0 || height == 0) return std::nullopt;
  return PictureSize{static_cast<int>(width), static_cast<int>(height)};
}

std::optional<PictureSize> EncodedPictureSize(EncodedFormat format, const Bytes& bytes) {
  switch (format) {
    case EncodedFormat::Png: return PngPictureSize(bytes);
    case EncodedFormat::Jpeg: return JpegPictureSize(bytes);
    case EncodedFormat::Gif: return GifPictureSize(bytes);
  }
  return std::nullopt;
}

std::uint64_t NewBmpFileSize(int width, int height) {
  if (width <= 0 || height <= 0) return kBmpHeadersSize;
  return kBmpHeadersSize + Stride24(width) * static_cast<std::uint64_t>(height);
}

bool IsDecodedPictureKept(int width, int height) {
  // A bitmap file's header holds its size in 32 bits.
  return IsPictureSizeKept(width, height) &&
         NewBmpFileSize(width, height) <= std::numeric_limits<std::uint32_t>::max();
}

std::optional<PictureSize> CheckEncodedPicture(EncodedFormat format, const Bytes& bytes) {
  const std::optional<PictureSize> size = EncodedPictureSize(format, bytes);
  if (!size || !IsDecodedPictureKept(size->width, size->height)) return std::nullopt;
  return size;
}

BmpCanvas NewBmpCanvas(int width, int height) {
  BmpCanvas canvas;
  if (!IsDecodedPictureKept(width, height)) return canvas;
  canvas.stride = static_cast<std::size_t>(Stride24(width));
  const std::size_t bitsSize = canvas.stride * static_cast<std::size_t>(height);
  canvas.bitsOffset = kBmpHeadersSize;
  canvas.file.assign(kBmpHeadersSize + bitsSize, 0);
  std::uint8_t* p = canvas.file.data();
  p[0] = 'B';
  p[1] = 'M';
  PutLe32(p + 2, static_cast<std::uint32_t>(canvas.file.size()));
  PutLe32(p + 10, static_cast<std::uint32_t>(kBmpHeadersSize));
  std::uint8_t* info = p + 14;
  PutLe32(info, 40);
  PutLe32(info + 4, static_cast<std::uint32_t>(width));
  PutLe32(info + 8, static_cast<std::uint32_t>(height));  // positive: bottom-up
  PutLe16(info + 12, 1);
  PutLe16(info + 14, 24);
  PutLe32(info + 20, static_cast<std::uint32_t>(bitsSize));
  return canvas;
}

void BgraOntoWhite(const std::uint8_t* bgra, std::size_t pixels, std::uint8_t* bgr) {
  for (std::size_t i = 0; i < pixels; ++i, bgra += 4, bgr += 3) {
    const unsigned alpha = bgra[3];
    for (int c = 0; c < 3; ++c) {
      // colour * alpha + white * (1 - alpha), rounded.
      bgr[c] = static_cast<std::uint8_t>((bgra[c] * alpha + 255u * (255u - alpha) + 127u) / 255u);
    }
  }
}

}  // namespace capture
