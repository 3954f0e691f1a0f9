#include "app/layout.h"

#include <string>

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
