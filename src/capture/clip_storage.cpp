#include "capture/clip_storage.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace capture {

// ---- Creation date -------------------------------------------------------------

std::string ClipDateText(const text::DateTime& time, const LongTimeFormatter& formatter) {
  if (time.month < 1 || time.month > 12 || time.day < 1 || time.day > 31 || time.year < 0 ||
      time.year > 9999) {
    return {};
  }
  const std::optional<std::string> longTime = formatter.FormatLongTime(time);
  if (!longTime || longTime->empty()) return {};
  char date[16];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d ", time.month, time.day, time.year);
  return date + *longTime;
}

// ---- Pictures ------------------------------------------------------------------

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kV5HeaderSize = 124;

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3 };

constexpr std::uint32_t kProfileEmbedded = 0x4D424544;  // 'MBED'

std::uint16_t U16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void PutU16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(Bytes& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The parts of a DIB header, before anything is known about the pixel bits.
struct HeaderFacts {
  DibLayout layout;               // all but bitsOffset and totalSize
  std::uint64_t bitsOffset = 0;   // kept wide: a 32-bit size_t could wrap
  std::uint64_t bitsSize = 0;
  // Where an embedded colour profile ends, counted from the header; 0 if none.
  std::uint64_t profileEnd = 0;
};

// Reads the header at `p` (with `available` bytes from there) and works out
// where the pixel bits start and how many there are.
std::optional<HeaderFacts> ReadHeader(const std::uint8_t* p, std::size_t available) {
  if (available < 4) return std::nullopt;
  const std::uint32_t headerSize = U32(p);
  HeaderFacts facts;
  facts.layout.headerSize = headerSize;

  std::uint64_t width, height, colours;
  unsigned bitCount;
  std::uint64_t masks = 0;
  std::uint64_t entrySize;
  std::uint32_t compression = kRgb;
  std::uint32_t sizeImage = 0;

  if (headerSize == kCoreHeaderSize) {
    if (available < kCoreHeaderSize) return std::nullopt;
    width = U16(p + 4);
    height = U16(p + 6);
    if (U16(p + 8) != 1) return std::nullopt;
    bitCount = U16(p + 10);
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return std::nullopt;
    colours = bitCount <= 8 ? (1u << bitCount) : 0;
    entrySize = 3;
  } else if (headerSize == kInfoHeaderSize || headerSize == 52 || headerSize == 56 ||
             headerSize == 108 || headerSize == kV5HeaderSize) {
    if (available < headerSize) return std::nullopt;
    const auto signedWidth = static_cast<std::int32_t>(U32(p + 4));
    const auto signedHeight = static_cast<std::int32_t>(U32(p + 8));
    if (signedWidth <= 0 || signedHeight == 0) return std::nullopt;
    width = static_cast<std::uint64_t>(signedWidth);
    height = signedHeight < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(signedHeight))
                              : static_cast<std::uint64_t>(signedHeight);
    if (U16(p + 12) != 1) return std::nullopt;
    bitCount = U16(p + 14);
    compression = U32(p + 16);
    sizeImage = U32(p + 20);
    const std::uint32_t clrUsed = U32(p + 32);

    switch (compression) {
      case kRgb:
        if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 &&
            bitCount != 24 && bitCount != 32)
          return std::nullopt;
        break;
      case kRle8:
        if (bitCount != 8 || signedHeight < 0) return std::nullopt;
        break;
      case kRle4:
        if (bitCount != 4 || signedHeight < 0) return std::nullopt;
        break;
      case kBitfields:
        if (bitCount != 16 && bitCount != 32) return std::nullopt;
        // Later headers carry the masks inside; the 40-byte one is followed by them.
        if (headerSize == kInfoHeaderSize) masks = 12;
        break;
      default:
        return std::nullopt;
    }
    if (clrUsed != 0) {
      if (bitCount <= 8 && clrUsed > (1u << bitCount)) return std::nullopt;
      colours = clrUsed;
    } else {
      colours = bitCount <= 8 ? (1u << bitCount) : 0;
    }
    entrySize = 4;

    if (headerSize == kV5HeaderSize && U32(p + 56) == kProfileEmbedded) {
      facts.profileEnd = static_cast<std::uint64_t>(U32(p + 112)) + U32(p + 116);
    }
  } else {
    return std::nullopt;
  }
  if (width == 0 || height == 0) return std::nullopt;

  const std::uint64_t bitsOffset = headerSize + masks + colours * entrySize;
  if (compression == kRle8 || compression == kRle4) {
    if (sizeImage == 0) return std::nullopt;
    facts.bitsSize = sizeImage;
  } else {
    // Width and height are below 2^31, so the stride cannot overflow; the
    // product could, and no real picture is that large.
    const std::uint64_t stride = (width * bitCount + 31) / 32 * 4;
    if (height > std::numeric_limits<std::uint32_t>::max() / stride) return std::nullopt;
    facts.bitsSize = stride * height;
  }
  facts.layout.width = static_cast<int>(width);
  facts.layout.height = static_cast<int>(height);
  facts.bitsOffset = bitsOffset;
  return facts;
}

// The end of the picture data in the packed DIB: the bits, or an embedded
// colour profile when one lies after them within the data.
std::uint64_t PictureEnd(const HeaderFacts& facts, std::uint64_t available) {
  std::uint64_t end = facts.bitsOffset + facts.bitsSize;
  if (facts.profileEnd > end && facts.profileEnd <= available) end = facts.profileEnd;
  return end;
}

}  // namespace

std::optional<DibLayout> InspectDib(const Bytes& dib) {
  const std::optional<HeaderFacts> facts = ReadHeader(dib.data(), dib.size());
  if (!facts) return std::nullopt;
  const std::uint64_t bitsEnd = facts->bitsOffset + facts->bitsSize;
  if (bitsEnd > dib.size()) return std::nullopt;
  DibLayout layout = facts->layout;
  layout.bitsOffset = static_cast<std::size_t>(facts->bitsOffset);
  layout.totalSize = static_cast<std::size_t>(PictureEnd(*facts, dib.size()));
  return layout;
}

Bytes BmpFileFromDib(const Bytes& dib) {
  const std::optional<DibLayout> layout = InspectDib(dib);
  if (!layout) return {};
  const std::uint64_t fileSize = kFileHeaderSize + static_cast<std::uint64_t>(layout->totalSize);
  if (fileSize > std::numeric_limits<std::uint32_t>::max()) return {};

  Bytes file;
  file.reserve(static_cast<std::size_t>(fileSize));
  file.push_back('B');
  file.push_back('M');
  PutU32(file, static_cast<std::uint32_t>(fileSize));
  PutU16(file, 0);
  PutU16(file, 0);
  PutU32(file, static_cast<std::uint32_t>(kFileHeaderSize + layout->bitsOffset));
  file.insert(file.end(), dib.begin(), dib.begin() + static_cast<std::ptrdiff_t>(layout->totalSize));
  return file;
}

Bytes DibFromBmpFile(const Bytes& bmp) {
  if (bmp.size() < kFileHeaderSize || bmp[0] != 'B' || bmp[1] != 'M') return {};
  const std::uint64_t offBits = U32(bmp.data() + 10);
  const std::size_t available = bmp.size() - kFileHeaderSize;
  const std::optional<HeaderFacts> facts = ReadHeader(bmp.data() + kFileHeaderSize, available);
  if (!facts) return {};
  const std::uint64_t headerPart = facts->bitsOffset;
  if (headerPart > available) return {};
  // The bits may not start inside the header, masks or colour table.
  if (offBits < kFileHeaderSize + headerPart) return {};
  if (offBits + facts->bitsSize > bmp.size()) return {};

  const auto begin = bmp.begin() + static_cast<std::ptrdiff_t>(kFileHeaderSize);
  if (offBits == kFileHeaderSize + headerPart) {
    // Nothing between the colour table and the bits: the DIB is the rest of
    // the file, through an embedded profile when there is one.
    const std::uint64_t end = PictureEnd(*facts, available);
    return Bytes(begin, begin + static_cast<std::ptrdiff_t>(end));
  }
  Bytes dib(begin, begin + static_cast<std::ptrdiff_t>(headerPart));
  const auto bits = bmp.begin() + static_cast<std::ptrdiff_t>(offBits);
  dib.insert(dib.end(), bits, bits + static_cast<std::ptrdiff_t>(facts->bitsSize));
  return dib;
}

std::optional<PictureSize> EmfPictureSize(const Bytes& emf) {
  constexpr std::size_t kHeaderSize = 88;
  constexpr std::uint32_t kEmrHeader = 1;
  constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"
  if (emf.size() < kHeaderSize) return std::nullopt;
  const std::uint8_t* p = emf.data();
  const std::uint32_t recordSize = U32(p + 4);
  const std::uint32_t totalBytes = U32(p + 48);
  if (U32(p) != kEmrHeader || U32(p + 40) != kSignature || recordSize < kHeaderSize ||
      recordSize > emf.size() || totalBytes < recordSize || totalBytes > emf.size())
    return std::nullopt;

  auto i32 = [p](std::size_t at) { return static_cast<std::int64_t>(static_cast<std::int32_t>(U32(p + at))); };
  // One side: the frame converted to pixels, or else the bounds.
  auto side = [&](std::size_t boundsLow, std::size_t boundsHigh, std::size_t frameLow,
                  std::size_t frameHigh, std::size_t device, std::size_t millimetres) {
    const std::int64_t frame = i32(frameHigh) - i32(frameLow);
    const std::int64_t pixels = i32(device);
    const std::int64_t mm100 = i32(millimetres) * 100;
    if (frame > 0 && pixels > 0 && mm100 > 0) {
      // A frame of nearly 2^32 times a device of nearly 2^31 pixels, plus the
      // rounding, passes 2^63: all three are positive, so count unsigned.
      using U = std::uint64_t;
      return static_cast<std::int64_t>((U(frame) * U(pixels) + U(mm100 / 2)) / U(mm100));
    }
    return i32(boundsHigh) - i32(boundsLow) + 1;
  };
  const std::int64_t width = side(8, 16, 24, 32, 72, 80);
  const std::int64_t height = side(12, 20, 28, 36, 76, 84);
  if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() ||
      height > std::numeric_limits<int>::max())
    return std::nullopt;
  return PictureSize{static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace capture
