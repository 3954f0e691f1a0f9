/*
 * Converts a category's PURGEOPTS text to a flag and a day count and back, and works out the
 * option a purge box stands for. PurgeFromBox handles values alone, while the read and write
 * functions reach one CATEGORIES row by its ROWID. SaveOptions joins both purge options to the
 * settings under one savepoint.
 */
#include "store/options.h"

#include <cctype>

namespace store {

namespace {

// The number of a digit run; digits past the fifth are dropped, as the
// stored form drops them.
int LeadingDigits(std::string_view digits) {
  int value = 0;
  for (std::size_t i = 0; i < digits.size() && i < 5; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(digits[i]))) return value;
    value = value * 10 + (digits[i] - '0');
  }
  return value;
}

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

PurgeOption ParsePurgeOpts(std::string_view text) {
  PurgeOption option;
  if (text.empty()) return option;
  // The empty check must come first, since substr(1) throws on an empty string. "D00030" gives 'D'
  // and 30, while "D3x" falls back to 'N' and 0.
  const std::string_view digits = text.substr(1);
  if (!AllDigits(digits)) return option;
  option.flag = text[0];
  option.days = LeadingDigits(digits);
  return option;
}

std::string FormatPurgeOpts(const PurgeOption& option) {
  std::string digits = std::to_string(option.days < 0 ? 0 : option.days);
  // Cutting before padding keeps the unsigned 5 - size() from wrapping: 123456 becomes 12345, and
  // 30 becomes 00030.
  if (digits.size() > 5) digits.resize(5);
  return std::string(1, option.flag) + std::string(5 - digits.size(), '0') + digits;
}

PurgeOption ReadPurgeOpts(Database& db, std::int64_t categoryId) {
  Statement query = db.Prepare("SELECT PURGEOPTS FROM CATEGORIES WHERE ROWID=?");
  query.BindInt64(1, categoryId);
  return query.Step() ? ParsePurgeOpts(query.ColumnText(0)) : PurgeOption();
}

void WritePurgeOpts(Database& db, std::int64_t categoryId, const PurgeOption& option) {
  Statement update = db.Prepare("UPDATE CATEGORIES SET PURGEOPTS=? WHERE ROWID=?");
  update.BindText(1, FormatPurgeOpts(option));
  update.BindInt64(2, categoryId);
  while (update.Step()) {
  }
}

std::optional<PurgeOption> PurgeFromBox(const PurgeOption& loaded, bool checked,
                                        const std::string& daysText) {
  if (!checked) return PurgeOption{'N', 0};
  // Empty text passes AllDigits and yields 0, so "", "0" and "12a" all end in the refusal below.
  const int days = AllDigits(daysText) ? LeadingDigits(daysText) : 0;
  if (days == 0) return std::nullopt;
  if (loaded.flag == 'L' && loaded.days == days) return loaded;
  return PurgeOption{'D', days};
}

void SaveOptions(Database& db, SecretProtector& protector, const Settings& loaded,
                 const Settings& edited, const CategoryPurge& defaultCategory,
                 const CategoryPurge& trash) {
  // SaveSettings nests its own savepoint in this one, so its writes reach the file only with the
  // commit below.
  Savepoint change(db);
  SaveSettings(db, protector, loaded, edited);
  WritePurgeOpts(db, defaultCategory.categoryId, defaultCategory.option);
  WritePurgeOpts(db, trash.categoryId, trash.option);
  change.Commit();
}

}  // namespace store
