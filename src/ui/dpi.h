// Screen resolution: every layout size of the program is designed at 96 DPI
// and becomes pixels at the DPI of the window it is shown in, so that a 150 %
// display shows everything 1.5 times as large and no text is cut. Sizes read
// back from the layout settings are pixels already and are not scaled again.
#pragma once

#include <windows.h>

namespace ui {

class Dpi {
 public:
  static constexpr int kDesigned = 96;

  explicit Dpi(int dpi = kDesigned) : dpi_(dpi > 0 ? dpi : kDesigned) {}
  // The DPI the window is shown at. The program is system DPI-aware, so
  // this is the system DPI; GetDpiForWindow is asked where Windows has it.
  static Dpi Of(HWND window);
  // The system DPI, for sizes needed before a window exists.
  static Dpi System();

  int Value() const { return dpi_; }
  // A size designed at 96 DPI, in pixels at this DPI (halves round up).
  int Scale(int designed) const { return MulDiv(designed, dpi_, kDesigned); }
  // The side of the system's standard toolbar images that fits: they come
  // at 16 and 24 pixels.
  int ToolbarImageSize() const { return Scale(16) >= 24 ? 24 : 16; }

 private:
  int dpi_;
};

// Loads one of the system's standard toolbar image sets into the toolbar,
// named by its small set (IDB_STD_SMALL_COLOR, IDB_VIEW_SMALL_COLOR ...), at
// the size ToolbarImageSize gives; the toolbar takes that button size.
void LoadToolbarImages(HWND toolbar, const Dpi& dpi, WPARAM smallSet);

// For the life of the scope, drawing on the device context takes coordinates
// on a grid of `designed` units per `pixels` pixels (fonts and pen widths
// included), so a picture drawn for 16 x 16 pixels fills a square of any size.
class ScaledDrawing {
 public:
  ScaledDrawing(HDC dc, int designed, int pixels);
  ~ScaledDrawing();
  ScaledDrawing(const ScaledDrawing&) = delete;
  ScaledDrawing& operator=(const ScaledDrawing&) = delete;

 private:
  HDC dc_;
  int oldMode_;
  SIZE oldWindow_{};
  SIZE oldViewport_{};
};

}  // namespace ui
