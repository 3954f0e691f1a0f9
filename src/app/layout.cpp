#include "app/layout.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>

#include "store/database.h"
#include "text/convert.h"

namespace app {

namespace {

const char* const kColumnSettings[] = {"Col0", "Col1", "Col2", "Col3", "Col4", "Col5", "Col6"};

// A missing setting reads as empty text and takes its default.
std::optional<int> ReadNumber(store::Database& db, const char* name) {
  const std::string value = store::ReadSetting(db, name);
  if (value.empty()) return std::nullopt;
  return text::StrToInt(value);
}

int ReadNumber(store::Database& db, const char* name, int fallback) {
  return ReadNumber(db, name).value_or(fallback);
}

void WriteNumber(store::Database& db, const char* name, int value) {
  store::WriteSetting(db, name, std::to_string(value));
}

}  // namespace

Layout ReadLayout(store::Database& db, const Layout& defaults) {
  // Read in the order the window applies them, so the first bad value is the
  // one reported.
  Layout layout = defaults;
  layout.height = ReadNumber(db, "Height", layout.height);
  layout.width = ReadNumber(db, "Width", layout.width);
  layout.top = ReadNumber(db, "Top");
  layout.left = ReadNumber(db, "Left", layout.left);
  layout.hsplit = ReadNumber(db, "HSplit");
  layout.vsplit = ReadNumber(db, "VSplit", layout.vsplit);
  for (std::size_t i = 0; i < layout.columns.size(); ++i)
    layout.columns[i] = ReadNumber(db, kColumnSettings[i], layout.columns[i]);
  return layout;
}

bool HasStoredLayout(store::Database& db) {
  for (const char* name : {"Height", "Width", "Top", "Left", "HSplit", "VSplit"})
    if (!store::ReadSetting(db, name).empty()) return true;
  for (const char* name : kColumnSettings)
    if (!store::ReadSetting(db, name).empty()) return true;
  return false;
}

Layout FitFirstLayout(Layout designed, const std::array<int, 7>& columns, const ScreenFit& screen) {
  Layout layout = std::move(designed);
  layout.columns = columns;
  const int workWidth = std::max(0, screen.workRight - screen.workLeft);
  const int workHeight = std::max(0, screen.workBottom - screen.workTop);
  const int needed = screen.frame + layout.vsplit + screen.splitter + screen.listChrome +
                     std::accumulate(columns.begin(), columns.end(), 0);
  layout.width = std::min(std::max(layout.width, needed), workWidth);
  layout.height = std::min(layout.height, workHeight);
  layout.left = std::clamp(layout.left, screen.workLeft, screen.workRight - layout.width);
  layout.top = std::clamp(layout.top.value_or(screen.currentTop), screen.workTop,
                          screen.workBottom - layout.height);
  return layout;
}

void SaveLayout(store::Database& db, const Layout& layout) {
  // The window fills every field at close; an unset top or clip list height
  // leaves what is stored.
  store::Savepoint change(db);
  if (layout.top) WriteNumber(db, "Top", *layout.top);
  WriteNumber(db, "Left", layout.left);
  WriteNumber(db, "Height", layout.height);
  WriteNumber(db, "Width", layout.width);
  if (layout.hsplit) WriteNumber(db, "HSplit", *layout.hsplit);
  WriteNumber(db, "VSplit", layout.vsplit);
  for (std::size_t i = 0; i < layout.columns.size(); ++i)
    WriteNumber(db, kColumnSettings[i], layout.columns[i]);
  change.Commit();
}

}  // namespace app
