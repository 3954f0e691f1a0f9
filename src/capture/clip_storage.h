// The store side of making a clip: the CLIPDATA row and its payload, the
// merge into the newest clip of a category, the clip's notes, the creation
// date text, and the bitmap file form of clipboard pictures.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/clip_kind.h"
#include "text/clip_date.h"

namespace capture {

// ---- Creation date -------------------------------------------------------------

// The user's locale long time format ("14:05:09", "2:05:09 PM"). The shell
// asks the system; tests fake it. nullopt when the system cannot format.
class LongTimeFormatter {
 public:
  virtual ~LongTimeFormatter() = default;
  virtual std::optional<std::string> FormatLongTime(const text::DateTime& time) const = 0;
};

// "mm/dd/yyyy", a blank and the locale long time; empty text when the time
// cannot be formatted.
std::string ClipDateText(const text::DateTime& time, const LongTimeFormatter& formatter);

// ---- Pictures ------------------------------------------------------------------

using Bytes = std::vector<std::uint8_t>;

// What a packed DIB (CF_DIB: header, bit masks, colour table, pixel bits)
// says about itself once it has been checked to be whole.
struct DibLayout {
  int width = 0;
  int height = 0;               // always positive; top-down pictures too
  std::uint32_t headerSize = 0; // 12 for the old core header, 40 and more otherwise
  std::size_t bitsOffset = 0;   // where the pixel bits start in the packed DIB
  std::size_t totalSize = 0;    // header, masks, colour table and bits
};

// Checks a packed DIB: a known header size that fits, one plane, a bit count
// that goes with the compression, a positive width and non-zero height, a
// colour table (biClrUsed, or the full table for 8 bits and less) and bit
// masks (BI_BITFIELDS after a 40-byte header) that fit, and pixel bits that
// fit. Sizes are computed without overflow. nullopt for anything else.
std::optional<DibLayout> InspectDib(const Bytes& dib);

// A BMP file (14-byte BITMAPFILEHEADER in front of the DIB, bfOffBits at the
// pixel bits) from CF_DIB bytes; empty when the DIB does not pass InspectDib.
// Bytes after the picture (clipboard memory is often rounded up) are left out.
Bytes BmpFileFromDib(const Bytes& dib);

// The packed DIB inside a BMP file, for putting a stored picture back on the
// clipboard. The file needs the "BM" signature and a bfOffBits that does not
// point into the header or colour table; a gap before the bits is removed.
// bfSize is not trusted (many writers leave it wrong). Empty when invalid.
Bytes DibFromBmpFile(const Bytes& bmp);

struct PictureSize {
  int width = 0;
  int height = 0;
};

// The size in pixels of an enhanced metafile, from its header: the picture
// frame (in 0.01 mm) converted with the pixels per millimetre of the device
// it was made for, rounded; the bounds (device pixels, inclusive) when the
// frame or the device facts are empty. nullopt when the bytes do not begin
// with a whole EMF header or no positive size comes out.
std::optional<PictureSize> EmfPictureSize(const Bytes& emf);

}  // namespace capture
