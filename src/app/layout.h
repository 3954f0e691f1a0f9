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

// Whether any layout setting is stored. Without one the window is laid out
// for what it shows on the user's screen (FitFirstLayout).
bool HasStoredLayout(store::Database& db);

// The screen and the window's parts, in pixels, for a first start.
struct ScreenFit {
  int frame = 0;       // window width outside its client area
  int listChrome = 0;  // clip list width outside its columns (borders, scroll bar)
  int splitter = 0;
  int currentTop = 0;  // where the system put the window
  // The work area: the screen less the task bar.
  int workLeft = 0, workTop = 0, workRight = 0, workBottom = 0;
};

// `designed` with the fitted columns, and a window wide enough for the tree
// and every column, never smaller than designed nor larger than the work
// area, and moved into the work area where it would stand out of it.
Layout FitFirstLayout(Layout designed, const std::array<int, 7>& columns, const ScreenFit& screen);

// Writes "Top", "Left", "Height", "Width", "HSplit", "VSplit", "Col0".."Col6",
// as one change.
void SaveLayout(store::Database& db, const Layout& layout);

}  // namespace app
