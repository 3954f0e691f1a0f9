// The rectangle the user drags out on a still picture of the screen.
#pragma once

#include <optional>

#include "platform/placement.h"

namespace capture {

// The area between the point where the left button went down and the point
// where it is now (or came up), dragged in any direction, cut to a picture
// of width x height; the corner the drag ends on is outside the area, so
// a drag of 100 pixels takes 100 pixels. Nothing when no area is left: the
// button came up where it went down, the drag is a line, or it lies wholly
// off the picture.
std::optional<platform::ScreenRect> DraggedArea(platform::ScreenPoint from,
                                                platform::ScreenPoint to, int width, int height);

}  // namespace capture
