// Fields of the binary layouts this program writes (the saved category tree,
// the file of waiting clips): little-endian integers whatever the machine,
// and byte strings after their u32 length. The reader checks every length
// against what is left, so a damaged input reads as a failed field, never
// past its end.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace text {

class ByteWriter {
 public:
  void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U16(std::uint16_t v) { Le(v, 2); }
  void U32(std::uint32_t v) { Le(v, 4); }
  void I64(std::int64_t v) { Le(static_cast<std::uint64_t>(v), 8); }
  void Str(std::string_view s) {
    U32(static_cast<std::uint32_t>(s.size()));
    Raw(s.data(), s.size());
  }
  void Bytes(const std::vector<std::uint8_t>& b) {
    U32(static_cast<std::uint32_t>(b.size()));
    Raw(b.data(), b.size());
  }
  void Raw(const void* data, std::size_t size) {
    out_.append(static_cast<const char*>(data), size);
  }
  std::size_t Size() const { return out_.size(); }
  // Overwrites a u32 written earlier at `offset`, such as a length known later.
  void PatchU32(std::size_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_[offset + i] = static_cast<char>(v >> (8 * i));
  }
  std::string TakeString() { return std::move(out_); }
  std::vector<std::uint8_t> TakeBytes() {
    std::vector<std::uint8_t> bytes(out_.begin(), out_.end());
    out_.clear();
    return bytes;
  }

 private:
  void Le(std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<char>(v >> (8 * i)));
  }
  std::string out_;
};

class ByteReader {
 public:
  ByteReader(const void* data, std::size_t size)
      : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}

  std::size_t Remaining() const { return size_ - pos_; }
  bool AtEnd() const { return pos_ == size_; }

  bool U8(std::uint8_t& v) { return Le(v, 1); }
  bool U16(std::uint16_t& v) { return Le(v, 2); }
  bool U32(std::uint32_t& v) { return Le(v, 4); }
  bool I64(std::int64_t& v) {
    std::uint64_t x;
    if (!Le(x, 8)) return false;
    v = static_cast<std::int64_t>(x);
    return true;
  }
  bool Str(std::string& s) {
    std::string_view view;
    if (!Span(view)) return false;
    s.assign(view);
    return true;
  }
  bool Bytes(std::vector<std::uint8_t>& b) {
    std::string_view view;
    if (!Span(view)) return false;
    b.assign(view.begin(), view.end());
    return true;
  }
  // A length-prefixed run of bytes, read in place.
  bool Span(std::string_view& view) {
    std::uint32_t size;
    if (!U32(size) || size > Remaining()) return false;
    view = std::string_view(reinterpret_cast<const char*>(data_ + pos_), size);
    pos_ += size;
    return true;
  }
  bool Expect(const void* bytes, std::size_t size) {
    if (Remaining() < size || std::string_view(reinterpret_cast<const char*>(data_ + pos_), size) !=
                                  std::string_view(static_cast<const char*>(bytes), size))
      return false;
    pos_ += size;
    return true;
  }

 private:
  template <typename T>
  bool Le(T& v, int bytes) {
    if (Remaining() < static_cast<std::size_t>(bytes)) return false;
    std::uint64_t x = 0;
    for (int i = 0; i < bytes; ++i) x |= static_cast<std::uint64_t>(data_[pos_ + i]) << (8 * i);
    pos_ += bytes;
    v = static_cast<T>(x);
    return true;
  }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The CRC-32 of ISO 3309 (zlib's and PNG's), over the bytes.
inline std::uint32_t Crc32(std::string_view bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace text
