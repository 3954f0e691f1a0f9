// Sizes designed at 96 DPI turned into pixels: the DPI a window is shown at,
// pictures drawn for 16 pixels on a larger square, and the standard toolbar
// images chosen for the size.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "pixels.h"
#include "ui/dpi.h"
#include "ui/gdi.h"

namespace {

TEST(Dpi, AWindowIsShownAtTheSystemDpi) {
  // The program is system DPI-aware: every window has the screen's DPI.
  HDC screen = GetDC(nullptr);
  const int system = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(ui::Dpi::Of(window).Value(), system);
  EXPECT_EQ(ui::Dpi::System().Value(), system);
  DestroyWindow(window);
}

TEST(Dpi, ScalesDesignedSizesWithHalvesRoundedUp) {
  struct Case {
    int dpi, designed, pixels;
  } const cases[] = {{96, 19, 19}, {144, 19, 29}, {144, 105, 158}, {120, 190, 238},
                     {192, 4, 8},  {0, 813, 813}};  // an unknown DPI counts as 96
  for (const Case& c : cases)
    EXPECT_EQ(ui::Dpi(c.dpi).Scale(c.designed), c.pixels) << c.dpi << " DPI, " << c.designed;
}

TEST(Dpi, ScaledDrawingMapsTheDesignedSquareOntoThePixels) {
  win_test::Canvas canvas(24, 24);
  ASSERT_TRUE(canvas);
  ui::BitmapDc dc(canvas.Bitmap());
  ASSERT_TRUE(dc.Ready());
  const RECT all{0, 0, 24, 24};
  FillRect(dc.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  {
    ui::ScaledDrawing scaled(dc.Get(), 16, 24);
    const RECT box{4, 4, 12, 12};  // pixels 6 to 17 at 1.5 times
    FillRect(dc.Get(), &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  // Afterwards a unit is a pixel again.
  const RECT dot{0, 0, 1, 1};
  FillRect(dc.Get(), &dot, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  const std::vector<std::uint32_t> pixels = canvas.Pixels();
  const auto black = [&](int x, int y) { return (pixels[y * 24 + x] & 0xFFFFFF) == 0; };
  EXPECT_TRUE(black(0, 0));
  EXPECT_FALSE(black(1, 1));
  EXPECT_FALSE(black(5, 5));
  EXPECT_TRUE(black(6, 6));
  EXPECT_TRUE(black(17, 17));
  EXPECT_FALSE(black(18, 18));
}

TEST(Dpi, ToolbarImagesComeInTheSizeThatFits) {
  HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 100, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(parent, nullptr);
  // 16-pixel images up to the DPI at which 16 pixels become 24.
  struct Case {
    int dpi, size;
  } const cases[] = {{96, 16}, {120, 16}, {144, 24}, {192, 24}};
  for (const auto& [dpi, size] : cases) {
    HWND bar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", WS_CHILD, 0, 0, 0, 0, parent, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(bar, nullptr);
    SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    ui::LoadToolbarImages(bar, ui::Dpi(dpi), IDB_VIEW_SMALL_COLOR);
    auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(bar, TB_GETIMAGELIST, 0, 0));
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(images, &cx, &cy)) << dpi;
    EXPECT_EQ(cx, size) << dpi;
    EXPECT_EQ(cy, size) << dpi;
    EXPECT_GT(ImageList_GetImageCount(images), 0) << dpi;
    DestroyWindow(bar);
  }
  DestroyWindow(parent);
}

}  // namespace
