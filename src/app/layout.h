// The main window's layout settings: read with their defaults at start,
// written at close.
#pragma once

#include <array>
#include <optional>

namespace store { class Database; }

namespace app {

// The member defaults are the designed sizes, at 96 DPI.
struct Layout {
  int height = 480;
  int width = 640;
  std::optional<int> top;      // missing: unchanged
  int left = 0;                // missing: the remembered left edge
  std::optional<int> hsplit;   // clip list height; missing: viewer top at 190
  int vsplit = 105;            // category tree width
  std::array<int, 7> columns{200, 50, 75, 100, 50, 200, 50};
};

// A missing setting takes its value from `defaults`, except that a missing
// top or clip list height stays unset. Throws text::ConversionError for a
// value that is not a whole number.
Layout ReadLayout(store::Database& db, const Layout& defaults);

// Writes "Top", "Left", "Height", "Width", "HSplit", "VSplit", "Col0".."Col6",
// as one change.
void SaveLayout(store::Database& db, const Layout& layout);

}  // namespace app
