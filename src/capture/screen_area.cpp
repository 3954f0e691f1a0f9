/*
 * Sorts a drag's two ends into a rectangle and clips it to the picture in one step.
 */
#include "capture/screen_area.h"

#include <algorithm>

namespace capture {

std::optional<platform::ScreenRect> DraggedArea(platform::ScreenPoint from,
                                                platform::ScreenPoint to, int width, int height) {
  const platform::ScreenRect area{
      std::max(std::min(from.x, to.x), 0), std::max(std::min(from.y, to.y), 0),
      std::min(std::max(from.x, to.x), width), std::min(std::max(from.y, to.y), height)};
  // A drag wholly off the picture leaves the edges crossed: x from 120 to 150 at width 100 gives
  // left 120, right 100, hence <= rather than ==.
  if (area.Width() <= 0 || area.Height() <= 0) return std::nullopt;
  return area;
}

}  // namespace capture
