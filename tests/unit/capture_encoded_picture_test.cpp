#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "capture/clip_storage.h"
#include "capture/encoded_picture.h"

namespace {

using capture::Bytes;
using capture::EncodedFormat;
using capture::PictureSize;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

// A PNG of its signature and IHDR chunk (length, type, 13 bytes, CRC), as
// written by zlib's crc32; the rest of a real file does not matter here.
Bytes Png(const std::string& ihdrChunk) { return B(kPngSignature + ihdrChunk + "\0\0\0\0IEND"); }

std::string Size(const std::optional<PictureSize>& size) {
  return size ? std::to_string(size->width) + "x" + std::to_string(size->height) : "none";
}

struct Case {
  const char* label;
  Bytes bytes;
  std::string header;  // what the header says
  std::string kept;    // what the check lets through to the decoder
};

TEST(CaptureEncodedPicture, PngHeader) {
  using S = std::string;
  const std::vector<Case> cases = {
      {"1 x 1 RGBA",
       Png(S("\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00\x00"
             "\x1f\x15\xc4\x89", 25)),
       "1x1", "1x1"},
      {"640 x 480 RGB",
       Png(S("\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x02\x80\x00\x00\x01\xe0\x08\x02\x00\x00\x00"
             "\xba\xb3\x4b\xb3", 25)),
       "640x480", "640x480"},
      {"grey with alpha",
       Png(S("\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x04\x00\x00\x00"
             "\xd8\xbf\xc5\xaf", 25)),
       "2x2", "2x2"},
      {"100,000 wide: the widest side kept",
       Png(S("\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x01\x86\xa0\x00\x00\x00\x01\x01\x00\x00\x00\x00"
             "\x75\x05\x2b\x78", 25)),
       "100000x1", "100000x1"},
      {"100,001 wide: a side beyond what any picture keeps",
       Png(S("\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x01\x86\xa1\x00\x00\x00\x01\x08\x02\x00\x00\x00"
             "\x3d\xde\xea\xbc", 25)),
       "100001x1", "none"},
      {"2^31 - 1 wide: a PNG, but not kept",
       Png(S("\x00\x00\x00\x0d\x49\x48\x44\x52\x7f\xff\xff\xff\x00\x00\x00\x01\x08\x02\x00\x00\x00"
             "\x2f\x54\xa4\x8a", 25)),
       "2147483647x1", "none"},
      {"65536 x 65536: sides kept, a bitmap of 12 GB is not",
       Png(S("\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x01\x00\x00\x00\x01\x00\x00\x08\x06\x00\x00\x00"
             "\x6c\x84\x30\xe3", 25)),
       "65536x65536", "none"},
      {"2^31 wide is no PNG",
       Png(S("\x00\x00\x00\x0d\x49\x48\x44\x52\x80\x00\x00\x00\x00\x00\x00\x01\x08\x02\x00\x00\x00"
             "\xdf\xdf\x1d\xf7", 25)),
       "none", "none"},
      {"zero wide",
       Png(S("\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x00\x00\x00\x00\x05\x08\x02\x00\x00\x00"
             "\xe4\x24\x7a\xf6", 25)),
       "none", "none"},
      {"16-bit palette",
       Png(S("\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00\x00\x03\x10\x03\x00\x00\x00"
             "\x31\x66\x99\xce", 25)),
       "none", "none"},
      {"colour type 5",
       Png(S("\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00\x00\x03\x08\x05\x00\x00\x00"
             "\x44\x9d\x1a\x51", 25)),
       "none", "none"},
      {"interlace method 2",
       Png(S("\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00\x00\x03\x08\x02\x00\x00\x02"
             "\x37\x44\x43\xc4", 25)),
       "none", "none"},
      {"compression method 1",
       Png(S("\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00\x00\x03\x08\x02\x01\x00\x00"
             "\xd8\x88\x48\xdf", 25)),
       "none", "none"},
      {"a CRC that does not match",
       Png(S("\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00\x00\x03\x08\x02\x00\x00\x00"
             "\xd9\x4a\x22\xe9", 25)),
       "none", "none"},
      {"first chunk not IHDR",
       Png(S("\x00\x00\x00\x0d\x49\x48\x44\x72\x00\x00\x00\x03\x00\x00\x00\x03\x08\x02\x00\x00\x00"
             "\x14\x2e\x5a\x30", 25)),
       "none", "none"},
      {"cut inside the CRC",
       B(kPngSignature + S("\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08"
                           "\x06\x00\x00\x00\x1f\x15\xc4", 24)),
       "none", "none"},
      {"signature with a changed line end",
       B(S("\x89PNG\r\n\x1a\r", 8) + S("\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00"
                                       "\x00\x01\x08\x06\x00\x00\x00\x1f\x15\xc4\x89", 25)),
       "none", "none"},
      {"a JPEG offered as PNG", B(std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\0", 11)), "none", "none"},
      {"empty", Bytes{}, "none", "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Size(capture::PngPictureSize(c.bytes)), c.header) << c.label;
    EXPECT_EQ(Size(capture::CheckEncodedPicture(EncodedFormat::Png, c.bytes)), c.kept) << c.label;
  }
}

// SOI, then the segments given, each a marker byte and its payload (its
// length is written in front of it).
Bytes Jpeg(const std::vector<std::pair<int, std::string>>& segments, const std::string& tail = "") {
  std::string bytes = "\xFF\xD8";
  for (const auto& [marker, payload] : segments) {
    bytes += '\xFF';
    bytes += static_cast<char>(marker);
    const std::size_t length = payload.size() + 2;
    bytes += static_cast<char>(length >> 8);
    bytes += static_cast<char>(length & 0xFF);
    bytes += payload;
  }
  return B(bytes + tail);
}

// A frame header: precision 8, height, width, components.
std::string Frame(int width, int height, int components = 3) {
  std::string f = "\x08";
  f += static_cast<char>(height >> 8);
  f += static_cast<char>(height & 0xFF);
  f += static_cast<char>(width >> 8);
  f += static_cast<char>(width & 0xFF);
  f += static_cast<char>(components);
  f += std::string(3 * components, '\x11');
  return f;
}

TEST(CaptureEncodedPicture, JpegHeader) {
  const std::string jfif("JFIF\0\x01\x02\0\0\x01\0\x01\0\0", 14);
  const std::vector<Case> cases = {
      {"JFIF, baseline frame", Jpeg({{0xE0, jfif}, {0xDB, std::string(65, '\x01')}, {0xC0, Frame(640, 480)}}),
       "640x480", "640x480"},
      {"Exif, progressive frame after the tables",
       Jpeg({{0xE1, "Exif\0\0MM"}, {0xC4, std::string(30, '\x02')}, {0xC2, Frame(65535, 1, 1)}}),
       "65535x1", "65535x1"},
      {"fill bytes before a marker",
       B(std::string("\xFF\xD8\xFF\xFF\xFF\xC0\x00\x11", 8) + Frame(3, 2)), "3x2", "3x2"},
      {"markers without a length before the frame",
       B("\xFF\xD8\xFF\x01\xFF\xD0" + std::string("\xFF\xC1\x00\x11", 4) + Frame(7, 9)), "7x9", "7x9"},
      {"the DAC and JPG markers are no frames",
       Jpeg({{0xCC, "\x01\x02"}, {0xC8, "xx"}, {0xC0, Frame(5, 6)}}), "5x6", "5x6"},
      {"height left to a DNL segment", Jpeg({{0xC0, Frame(5, 0)}}), "none", "none"},
      {"no components", Jpeg({{0xC0, Frame(5, 5, 0)}}), "none", "none"},
      {"a frame segment too short to hold the sizes",
       B(std::string("\xFF\xD8\xFF\xC0\x00\x07\x08\x00\x05\x00\x05", 11)), "none", "none"},
      {"the scan before any frame", Jpeg({{0xDA, std::string(10, '\0')}, {0xC0, Frame(5, 5)}}), "none",
       "none"},
      {"the end before any frame", B(std::string("\xFF\xD8\xFF\xD9", 4)), "none", "none"},
      {"a segment that runs past the end", B(std::string("\xFF\xD8\xFF\xE0\x00\x40JFIF", 10)), "none",
       "none"},
      {"a length below two", B(std::string("\xFF\xD8\xFF\xE0\x00\x01", 6) + "\xFF\xC0"), "none", "none"},
      {"a byte where a marker belongs", B(std::string("\xFF\xD8\x00\xC0", 4) + Frame(5, 5)), "none",
       "none"},
      {"no start of image", B(std::string("\xFF\xC0\x00\x11", 4) + Frame(5, 5)), "none", "none"},
      {"only fill bytes after SOI", B("\xFF\xD8\xFF\xFF"), "none", "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Size(capture::JpegPictureSize(c.bytes)), c.header) << c.label;
    EXPECT_EQ(Size(capture::CheckEncodedPicture(EncodedFormat::Jpeg, c.bytes)), c.kept) << c.label;
  }
}

TEST(CaptureEncodedPicture, GifHeader) {
  const std::vector<Case> cases = {
      {"GIF89a", B(std::string("GIF89a\x20\x03\x58\x02\xF7\0\0", 13)), "800x600", "800x600"},
      {"GIF87a", B(std::string("GIF87a\x01\0\x01\0\0\0\0", 13)), "1x1", "1x1"},
      {"the largest GIF", B(std::string("GIF89a\xFF\xFF\xFF\xFF\0\0\0", 13)), "65535x65535", "none"},
      {"zero high", B(std::string("GIF89a\x01\0\0\0\0\0\0", 13)), "none", "none"},
      {"an unknown version", B(std::string("GIF88a\x01\0\x01\0\0\0\0", 13)), "none", "none"},
      {"the screen descriptor cut short", B(std::string("GIF89a\x01\0\x01\0\0\0", 12)), "none", "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Size(capture::GifPictureSize(c.bytes)), c.header) << c.label;
    EXPECT_EQ(Size(capture::CheckEncodedPicture(EncodedFormat::Gif, c.bytes)), c.kept) << c.label;
  }
  // Each format is checked as itself only.
  const Bytes gif = cases[0].bytes;
  EXPECT_FALSE(capture::CheckEncodedPicture(EncodedFormat::Png, gif));
  EXPECT_FALSE(capture::CheckEncodedPicture(EncodedFormat::Jpeg, gif));
}

TEST(CaptureEncodedPicture, DecodedSizeBounds) {
  // A 24-bit row of 100,000 pixels is 300,000 bytes: 14,316 of them and the
  // headers fit a 32-bit file size, one more row does not.
  struct Bound {
    int width, height;
    bool kept;
  };
  for (const Bound& b : std::vector<Bound>{{1, 1, true},
                                           {100000, 14316, true},
                                           {100000, 14317, false},
                                           {37837, 37837, true},  // 113,512 bytes a row
                                           {37838, 37838, false},
                                           {100001, 1, false},
                                           {1, 100001, false},
                                           {0, 5, false},
                                           {5, -1, false}}) {
    EXPECT_EQ(capture::IsDecodedPictureKept(b.width, b.height), b.kept) << b.width << "x" << b.height;
    if (b.kept) {
      EXPECT_LE(capture::NewBmpFileSize(b.width, b.height), 0xFFFFFFFFull);
    }
  }
  EXPECT_EQ(capture::NewBmpFileSize(3, 2), 54u + 12u * 2u);
}

TEST(CaptureEncodedPicture, CanvasIsABitmapFileEveryReaderTakes) {
  capture::BmpCanvas canvas = capture::NewBmpCanvas(3, 2);
  ASSERT_EQ(canvas.file.size(), 54u + 2 * 12u);
  EXPECT_EQ(canvas.stride, 12u);
  // The top row is the last one in the file.
  EXPECT_EQ(canvas.Row(0, 2), canvas.file.data() + 54 + 12);
  EXPECT_EQ(canvas.Row(1, 2), canvas.file.data() + 54);
  canvas.Row(0, 2)[0] = 0xAB;
  const Bytes dib = capture::DibFromBmpFile(canvas.file);
  const std::optional<capture::DibLayout> layout = capture::InspectDib(dib);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->width, 3);
  EXPECT_EQ(layout->height, 2);
  EXPECT_EQ(layout->headerSize, 40u);
  EXPECT_EQ(dib[layout->bitsOffset + 12], 0xAB);
  // The file made again from its DIB is the same file.
  EXPECT_EQ(capture::BmpFileFromDib(dib), canvas.file);

  EXPECT_TRUE(capture::NewBmpCanvas(100001, 1).file.empty());
  EXPECT_TRUE(capture::NewBmpCanvas(0, 1).file.empty());
}

TEST(CaptureEncodedPicture, TransparencyIsDrawnOntoWhite) {
  struct Pixel {
    std::vector<std::uint8_t> bgra;
    std::vector<std::uint8_t> bgr;
  };
  const std::vector<Pixel> pixels = {
      {{10, 20, 30, 255}, {10, 20, 30}},    // opaque: as it is
      {{10, 20, 30, 0}, {255, 255, 255}},   // transparent: the white below
      {{0, 0, 0, 128}, {127, 127, 127}},    // half black
      {{0, 0, 255, 64}, {191, 191, 255}},   // a light red
  };
  std::vector<std::uint8_t> row, out(pixels.size() * 3, 0), expected;
  for (const Pixel& p : pixels) {
    row.insert(row.end(), p.bgra.begin(), p.bgra.end());
    expected.insert(expected.end(), p.bgr.begin(), p.bgr.end());
  }
  capture::BgraOntoWhite(row.data(), pixels.size(), out.data());
  EXPECT_EQ(out, expected);
}

}  // namespace
