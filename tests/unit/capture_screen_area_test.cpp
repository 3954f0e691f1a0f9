/*
 * Checks how two drag points and a picture size become the selected rectangle. The drag's
 * direction must not matter, parts outside the picture are cut off, and an area without width or
 * height gives no value. Both tests run a table of drags on a 200 x 100 picture and compare the
 * whole rectangle.
 */
#include "capture/screen_area.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using capture::DraggedArea;
using platform::ScreenPoint;
using platform::ScreenRect;

TEST(ScreenAreaTest, DragInAnyDirectionGivesTheSameArea) {
  // A 200 x 100 picture; each drag covers 10..110 by 20..70, started from
  // each of its four corners.
  const struct {
    const char* name;
    ScreenPoint from, to;
  } cases[] = {
      {"down-right", {10, 20}, {110, 70}},
      {"up-left", {110, 70}, {10, 20}},
      {"down-left", {110, 20}, {10, 70}},
      {"up-right", {10, 70}, {110, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DraggedArea(c.from, c.to, 200, 100), (ScreenRect{10, 20, 110, 70}));
  }
}

// Right and bottom are exclusive: {5, 5} to {6, 6} is one pixel, and a cut ends at 200 and 100. A
// start at x = 200 is therefore already off the picture.
TEST(ScreenAreaTest, CutToThePictureOrNothing) {
  const struct {
    const char* name;
    ScreenPoint from, to;
    std::optional<ScreenRect> area;
  } cases[] = {
      {"click without a drag", {50, 50}, {50, 50}, std::nullopt},
      {"horizontal line", {10, 50}, {90, 50}, std::nullopt},
      {"vertical line", {50, 10}, {50, 90}, std::nullopt},
      {"one pixel", {5, 5}, {6, 6}, ScreenRect{5, 5, 6, 6}},
      {"past the bottom right", {150, 80}, {400, 300}, ScreenRect{150, 80, 200, 100}},
      {"past the top left", {30, 40}, {-20, -10}, ScreenRect{0, 0, 30, 40}},
      {"the whole picture and more", {-5, -5}, {205, 105}, ScreenRect{0, 0, 200, 100}},
      {"wholly off the picture", {-50, 10}, {-10, 60}, std::nullopt},
      {"beyond the right edge", {200, 10}, {260, 60}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DraggedArea(c.from, c.to, 200, 100), c.area);
  }
}

}  // namespace
