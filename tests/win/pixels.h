// A 32-bit top-down bitmap whose pixels the Windows tests read after drawing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "ui/gdi.h"
#include "ui/window.h"

namespace win_test {

class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_.Reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    bits_ = static_cast<const std::uint32_t*>(bits);
  }

  HBITMAP Bitmap() const { return bitmap_.Get(); }
  explicit operator bool() const { return static_cast<bool>(bitmap_); }
  // The pixels as drawn so far, row after row from the top.
  std::vector<std::uint32_t> Pixels() const {
    GdiFlush();
    return std::vector<std::uint32_t>(bits_, bits_ + static_cast<std::size_t>(width_) * height_);
  }

 private:
  int width_;
  int height_;
  ui::UniqueBitmap bitmap_;
  const std::uint32_t* bits_ = nullptr;
};

}  // namespace win_test
