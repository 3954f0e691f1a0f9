// The main window's layout settings: read with their defaults at start,
// written at close.
#pragma once

#include <array>
#include <optional>

namespace store { class Database; }

namespace app {

struct Layout {
  int height = 480;
  int width = 640;
  std::optional<int> top;      // missing: unchanged
  int left = 0;                // missing: the remembered left edge
  std::optional<int> hsplit;   // clip list height; missing: viewer top at 190
  int vsplit = 105;            // category tree width
  std::array<int, 7> columns{200, 50, 75, 100, 50, 200, 50};
};

// Throws text::ConversionError for a value that is not a whole number.
Layout ReadLayout(store::Database& db, int rememberedLeft);

// Writes "Top", "Left", "Height", "Width", "HSplit", "VSplit", "Col0".."Col6",
// as one change.
void SaveLayout(store::Database& db, const Layout& layout);

}  // namespace app
