/*
 * Exercises the arithmetic that places small windows on a screen, using plain rectangles, so no
 * real monitor is needed. Each table row gives an anchor point, a work area and the expected
 * rectangle, and the placement functions must shift the window into that area without changing its
 * size. The work areas leave out the taskbar and use desktop coordinates, so the second monitor
 * starts at x = 1024.
 */
#include <gtest/gtest.h>

#include "platform/placement.h"

namespace {

using platform::ScreenRect;

// A 1024 x 768 screen with a 30-pixel taskbar on each edge in turn, and a
// second monitor to the right of it (1280 x 1024, taskbar at its bottom).
constexpr ScreenRect kBottomBar{0, 0, 1024, 738};
constexpr ScreenRect kRightBar{0, 0, 994, 768};
constexpr ScreenRect kTopBar{0, 30, 1024, 768};
constexpr ScreenRect kLeftBar{30, 0, 1024, 768};
constexpr ScreenRect kSecond{1024, 0, 2304, 994};

TEST(Placement, ThePickerStartsAtTheCaretAndStaysInTheWorkArea) {
  const struct {
    const char* what;
    platform::ScreenPoint caret;
    ScreenRect area;
    ScreenRect placed;
  } cases[] = {
      {"room enough", {100, 200}, kBottomBar, {100, 200, 287, 276}},
      {"above a bottom taskbar", {1000, 700}, kBottomBar, {837, 662, 1024, 738}},
      {"left of a right taskbar", {980, 100}, kRightBar, {807, 100, 994, 176}},
      {"below a top taskbar", {10, 5}, kTopBar, {10, 30, 197, 106}},
      {"right of a left taskbar", {5, 300}, kLeftBar, {30, 300, 217, 376}},
      {"second monitor, corner", {2300, 990}, kSecond, {2117, 918, 2304, 994}},
      {"second monitor, inside", {1100, 10}, kSecond, {1100, 10, 1287, 86}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The caret becomes the top left corner unless the window would stick out. From (1000, 700) a
    // 187 x 76 window would end at (1187, 776), so it moves back to left 1024 - 187 = 837 and top
    // 738 - 76 = 662.
    EXPECT_EQ(platform::PlaceAtCaret(c.caret, 187, 76, c.area), c.placed);
  }
}

TEST(Placement, TheChooserEndsAtThePointerAndClearsTheTaskbarOnEveryEdge) {
  const struct {
    const char* what;
    platform::ScreenPoint pointer;
    ScreenRect area;
    ScreenRect placed;
  } cases[] = {
      {"bottom taskbar", {1000, 750}, kBottomBar, {850, 583, 1000, 738}},
      {"right taskbar", {1010, 700}, kRightBar, {844, 545, 994, 700}},
      {"top taskbar", {1000, 15}, kTopBar, {850, 30, 1000, 185}},
      {"left taskbar", {15, 700}, kLeftBar, {30, 545, 180, 700}},
      {"pointer inside", {500, 500}, kBottomBar, {350, 345, 500, 500}},
      {"second monitor's taskbar", {2200, 1010}, kSecond, {2050, 839, 2200, 994}},
      {"left edge of the second monitor", {1030, 400}, kSecond, {1024, 245, 1174, 400}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Here the point is the bottom right corner. Pointer (1000, 750) lies on the taskbar, so the
    // bottom is held at 738 and the top becomes 738 - 155 = 583.
    EXPECT_EQ(platform::PlaceAtPointer(c.pointer, 150, 155, c.area), c.placed);
  }
}

TEST(Placement, AWindowLargerThanTheAreaKeepsItsTopLeftCornerInside) {
  EXPECT_EQ(platform::FitInArea({-50, -40, 1150, 860}, kBottomBar), (ScreenRect{0, 0, 1200, 900}));
  EXPECT_EQ(platform::FitInArea({900, 700, 2100, 1800}, kSecond),
            (ScreenRect{1024, 0, 2224, 1100}));
}

}  // namespace
