#include "capture/screen_area.h"

#include <algorithm>

namespace capture {

std::optional<Area> DraggedArea(AreaPoint from, AreaPoint to, int width, int height) {
  const int left = std::max(std::min(from.x, to.x), 0);
  const int top = std::max(std::min(from.y, to.y), 0);
  const int right = std::min(std::max(from.x, to.x), width);
  const int bottom = std::min(std::max(from.y, to.y), height);
  if (right <= left || bottom <= top) return std::nullopt;
  return Area{left, top, right - left, bottom - top};
}

}  // namespace capture
