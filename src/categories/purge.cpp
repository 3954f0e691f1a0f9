#include "categories/purge.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "store/options.h"

namespace categories {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// The number after the flag letter; nullopt for another flag or a number
// that does not parse (none at all included).
std::optional<int> PurgeNumber(std::string_view opts, char flag) {
  if (opts.size() < 2 || opts[0] != flag) return std::nullopt;
  const store::PurgeOption option = store::ParsePurgeOpts(opts);
  if (option.flag != flag) return std::nullopt;
  return option.days;
}

void AgePass(const PurgeCategory& category, int days, const text::DateTime& now,
             const text::DateSettings& dates, std::vector<std::int64_t>& purged) {
  // Counted from today's midnight, so the time of day of the start does not
  // matter.
  const text::DateTime midnight{now.year, now.month, now.day, 0, 0, 0};
  const std::int64_t limit = text::SecondsSinceEpoch(midnight) - days * kSecondsPerDay;
  for (const store::ClipDate& clip : category.clips) {
    const std::optional<text::DateTime> when = text::ParseClipDate(clip.date, dates);
    if (when && text::SecondsSinceEpoch(*when) < limit) purged.push_back(clip.id);
  }
}

void CountPass(const PurgeCategory& category, int keep, std::vector<std::int64_t>& purged) {
  std::vector<std::int64_t> ids;
  ids.reserve(category.clips.size());
  for (const store::ClipDate& clip : category.clips) ids.push_back(clip.id);
  if (ids.size() <= static_cast<std::size_t>(keep)) return;
  std::nth_element(ids.begin(), ids.begin() + keep, ids.end(), std::greater<>());
  purged.insert(purged.end(), ids.begin() + keep, ids.end());
}

}  // namespace

std::vector<std::int64_t> ClipsToPurge(const std::vector<PurgeCategory>& categories,
                                       const text::DateTime& now,
                                       const text::DateSettings& dates) {
  std::vector<std::int64_t> purged;
  // A category has one flag, so the age pass never takes a clip the count
  // pass would have counted: the passes run per category in either order.
  for (const PurgeCategory& category : categories) {
    if (const auto days = PurgeNumber(category.purgeOpts, 'D')) {
      AgePass(category, *days, now, dates, purged);
    } else if (const auto keep = PurgeNumber(category.purgeOpts, 'L')) {
      CountPass(category, *keep, purged);
    }
  }
  std::sort(purged.begin(), purged.end());
  return purged;
}

std::string PurgeOptsFromDialog(bool daysChecked, std::string_view daysText, bool latestChecked,
                                std::string_view latestText) {
  const auto options = [](char flag, std::string_view text) {
    std::string digits;
    for (char c : text) {
      if (c >= '0' && c <= '9' && digits.size() < 5) digits += c;
    }
    return flag + std::string(5 - digits.size(), '0') + digits;
  };
  std::string result = "N00000";
  if (daysChecked) result = options('D', daysText);
  if (latestChecked) result = options('L', latestText);
  return result;
}

std::vector<std::int64_t> PlanPurge(store::Database& db, platform::Clock& clock,
                                    const text::DateSettings& dates) {
  std::vector<PurgeCategory> categories;
  for (store::CategoryPurgeOpts& row : store::ReadCategoriesPurgeOpts(db)) {
    if (!PurgeNumber(row.purgeOpts, 'D') && !PurgeNumber(row.purgeOpts, 'L')) continue;
    categories.push_back(
        {row.id, std::move(row.purgeOpts), store::ReadClipDatesOfCategory(db, row.id)});
  }
  if (categories.empty()) return {};
  return ClipsToPurge(categories, clock.Now(), dates);
}

}  // namespace categories
