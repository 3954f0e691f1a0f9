#include "browse/clip_list.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "browse/hotkey_text.h"
#include "text/utf.h"

namespace browse {

namespace {

// The smallest possible value, so clips without a readable date come first in ascending order and
// last in descending order.
constexpr std::int64_t kUnparsedDate = std::numeric_limits<std::int64_t>::min();

// A size that is not a whole number counts as 0.
std::int64_t SizeValue(std::string_view sizeText) {
  const std::string_view s = TrimBlanks(sizeText);
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Covers both an empty text and a sign with nothing after it.
  if (i == s.size()) return 0;
  std::int64_t value = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return 0;
    // Tests for overflow before multiplying. At 922337203685477580 a further digit 7 still fits,
    // giving the largest 64-bit value, while an 8 makes the whole size count as 0.
    if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return 0;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// The text compared for a text key: ASCII-folded, in UTF-16 code units, so
// the order is the one Windows strings give.
std::u16string FoldedKey(std::string_view s) { return text::Utf8ToUtf16(text::UpperAscii(s)); }

// The result is a view into the row or into captionBuffer, so it holds only until either of them
// changes. Keys without a case of their own compare by hotkey text.
std::string_view TextForKey(const ClipRow& row, int key, std::string& captionBuffer) {
  switch (key) {
    case 0:
      captionBuffer.assign(TrimBlanks(row.name));
      return captionBuffer;
    case 3: return row.window;
    case 4: return row.type;
    case 5: return row.url;
    default: return row.hotkey;
  }
}

// Stored Date of each clip, parsed; one read per clip for the whole sort.
std::unordered_map<std::int64_t, std::int64_t> ReadDateKeys(store::Database& db,
                                                            const std::vector<ClipRow>& rows,
                                                            const text::DateSettings& settings) {
  std::vector<std::int64_t> ids;
  ids.reserve(rows.size());
  for (const ClipRow& row : rows) ids.push_back(row.id);
  std::unordered_map<std::int64_t, std::int64_t> keys;
  keys.reserve(rows.size());
  // A clip that the store does not return gets no entry here; SortOrder gives it kUnparsedDate.
  for (const auto& [id, date] : store::ReadClipDates(db, ids)) {
    const auto parsed = text::ParseClipDate(date, settings);
    keys[id] = parsed ? text::SecondsSinceEpoch(*parsed) : kUnparsedDate;
  }
  return keys;
}

// Returns indexes, not keys: element i of the result is the old position of the item that belongs
// at place i. Items with equal keys keep their present order in both directions.
template <typename Key>
std::vector<std::size_t> StableOrder(const std::vector<Key>& keys, bool descending) {
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Descending swaps the comparison instead of reversing an ascending result, which would also
  // reverse equal keys. Keys 5, 7, 5 give 0, 2, 1 ascending and 1, 0, 2 descending; reversing
  // would give 1, 2, 0.
  if (descending) {
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[b] < keys[a]; });
  } else {
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  }
  return order;
}

}  // namespace

// Falls back to the stored text when the date cannot be parsed or the locale cannot format it, so
// the column still shows something.
std::string DisplayDate(std::string_view storedDate, const text::DateSettings& settings,
                        const LocaleDates& locale) {
  if (const auto parsed = text::ParseClipDate(storedDate, settings)) {
    if (auto shown = locale.ShortDateTime(*parsed)) return std::move(*shown);
  }
  return std::string(storedDate);
}

ClipRow MakeClipRow(const store::ClipRecord& clip, const text::DateSettings& settings,
                    const LocaleDates& locale) {
  return ClipRow{clip, DisplayDate(clip.date, settings, locale),
                 HotkeyDisplayText(clip.hotkeyChars)};
}

std::string CellText(const ClipRow& row, int column) {
  switch (column) {
    case kColName: return std::string(TrimBlanks(row.name));
    case kColSize: return row.size;
    case kColDate: return row.displayDate;
    case kColWindow: return row.window;
    case kColType: return row.type;
    case kColUrl: return row.url;
    case kColHotkey: return row.hotkey;
    case kColId: return std::to_string(row.id);
    default: return std::string();
  }
}

// A URL that is not blank decides the icon before the type is looked at. A type that KindOfType
// does not know counts as text.
RowIcon RowIconFor(std::string_view type, std::string_view url) {
  if (!TrimBlanks(url).empty()) return RowIcon::Web;
  switch (store::KindOfType(type).value_or(store::ClipKind::Text)) {
    case store::ClipKind::Bitmap: return RowIcon::Image;
    case store::ClipKind::DropFiles: return RowIcon::FileList;
    case store::ClipKind::Metafile: return RowIcon::Metafile;
    default: return RowIcon::Text;
  }
}

RowIcon RowIconOf(const ClipRow& row) {
  const RowIcon icon = RowIconFor(row.type, row.url);
  // A metafile among search hits shows the text icon; the other icons stay as they are.
  return row.searchHit && icon == RowIcon::Metafile ? RowIcon::Text : icon;
}

bool IsLaunchableLink(std::string_view url) { return url.find("://") != std::string_view::npos; }

std::vector<ClipRow> LoadClipRows(store::Database& db, std::int64_t categoryId,
                                  bool hotkeyItemsOnly, const LocaleDates& locale) {
  // Fetched once before reading, so all rows of one load are parsed by the same settings.
  const text::DateSettings settings = locale.StoredDateSettings();
  std::vector<ClipRow> rows;
  store::ReadClipsOfCategory(db, categoryId, hotkeyItemsOnly, [&](const store::ClipRecord& clip) {
    rows.push_back(MakeClipRow(clip, settings, locale));
  });
  return rows;
}

std::vector<ClipRow> LoadClipRowsById(store::Database& db, const std::vector<std::int64_t>& ids,
                                      const LocaleDates& locale) {
  const text::DateSettings settings = locale.StoredDateSettings();
  std::vector<ClipRow> rows;
  rows.reserve(ids.size());
  store::ReadClipsById(db, ids, [&](const store::ClipRecord& clip) {
    rows.push_back(MakeClipRow(clip, settings, locale));
  });
  return rows;
}

// ---- ClipRows ---------------------------------------------------------

void ClipRows::Assign(std::vector<ClipRow> rows) {
  slots_.clear();
  slots_.reserve(rows.size());
  for (ClipRow& row : rows) {
    const std::int64_t id = row.id;
    slots_.push_back({id, std::make_unique<ClipRow>(std::move(row))});
  }
  made_ = slots_.size();
  // With no loader, Load never calls Forget, which matters because these rows could not be fetched
  // again.
  loader_ = nullptr;
}

// Fetches nothing yet: each slot starts with an id and no row. Both loaders are kept for later
// calls, so whatever they refer to must outlive their use here.
void ClipRows::AssignIds(std::vector<std::int64_t> ids, Loader loader, NameLoader names) {
  slots_.clear();
  slots_.resize(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) slots_[i].id = ids[i];
  made_ = 0;
  loader_ = std::move(loader);
  nameLoader_ = std::move(names);
}

int ClipRows::IndexOf(std::int64_t clipId) const {
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].id == clipId) return static_cast<int>(i);
  return -1;
}

void ClipRows::Keep(Slot& slot, ClipRow row) {
  if (!slot.row) ++made_;
  row.id = slot.id;
  slot.row = std::make_unique<ClipRow>(std::move(row));
}

void ClipRows::Forget() {
  for (Slot& slot : slots_) slot.row.reset();
  made_ = 0;
}

// The reference lasts only until the row is replaced or let go, which a later At or Load may do.
// An index past the end throws.
const ClipRow& ClipRows::At(std::size_t index) {
  Slot& slot = slots_.at(index);
  if (!slot.row) {
    // Rounds down to the start of a block: if kBlock were 50, index 137 would load 100 to 149.
    // kBlock must not exceed kMadeRows, because Load cuts its range there and could leave the
    // wanted slot empty.
    const std::size_t first = index / kBlock * kBlock;
    Load(first, std::min(first + kBlock, slots_.size()) - 1);
  }
  return *slot.row;
}

void ClipRows::Load(std::size_t first, std::size_t last) {
  // The test for an empty list must come first, since size() - 1 would wrap around below.
  if (slots_.empty() || first > last) return;
  // Cuts the range to the list and to kMadeRows rows, so one request cannot exceed the limit by
  // itself.
  last = std::min({last, slots_.size() - 1, first + kMadeRows - 1});
  // Only rows that came as ids can be made again after being let go.
  if (loader_ && made_ + (last - first + 1) > kMadeRows) Forget();
  // Collected only after a possible Forget, which may have emptied slots inside the range as well.
  std::vector<std::int64_t> missing;
  for (std::size_t i = first; i <= last; ++i)
    if (!slots_[i].row) missing.push_back(slots_[i].id);
  if (missing.empty()) return;
  std::unordered_map<std::int64_t, ClipRow> loaded;
  std::exception_ptr failure;
  try {
    if (loader_) {
      for (ClipRow& row : loader_(missing)) loaded.emplace(row.id, std::move(row));
    }
  } catch (...) {
    // Reported once: the rows stay empty until the list is filled again,
    // rather than failing at every paint.
    failure = std::current_exception();
  }
  for (std::size_t i = first; i <= last; ++i) {
    Slot& slot = slots_[i];
    if (slot.row) continue;
    const auto found = loaded.find(slot.id);
    // An id that the loader did not return gets a blank row, so it counts as made and is not asked
    // for at each paint.
    Keep(slot, found == loaded.end() ? ClipRow{} : std::move(found->second));
  }
  // Thrown only now that every slot in the range holds a row; the next At for these slots returns
  // without loading.
  if (failure) std::rethrow_exception(failure);
}

// Returns copies of all rows in list order. Rows fetched here are not kept in the slots, so made_
// and the limit are unaffected. Unlike Load, it lets a loader's exception pass straight through.
std::vector<ClipRow> ClipRows::All() {
  std::vector<std::int64_t> missing;
  for (const Slot& slot : slots_)
    if (!slot.row) missing.push_back(slot.id);
  std::unordered_map<std::int64_t, ClipRow> loaded;
  if (loader_ && !missing.empty()) {
    for (ClipRow& row : loader_(missing)) loaded.emplace(row.id, std::move(row));
  }
  std::vector<ClipRow> rows;
  rows.reserve(slots_.size());
  for (const Slot& slot : slots_) {
    if (slot.row) {
      rows.push_back(*slot.row);
      continue;
    }
    const auto found = loaded.find(slot.id);
    rows.push_back(found == loaded.end() ? ClipRow{} : std::move(found->second));
    rows.back().id = slot.id;
  }
  return rows;
}

std::vector<std::string> ClipRows::Names(std::size_t first, std::size_t count) {
  // Clamps without overflow: with 10 rows, first 8 and count 5 give end 10, while first 12 gives
  // end 12 and so an empty result.
  const std::size_t end = first + std::min(count, Count() - std::min(first, Count()));
  if (end <= first) return {};
  std::unordered_map<std::int64_t, std::string> loaded;
  if (nameLoader_) {
    std::vector<std::int64_t> missing;
    for (std::size_t i = first; i < end; ++i)
      if (!slots_[i].row) missing.push_back(slots_[i].id);
    // Fetches names alone, without making rows, so asking for many names does not push out rows
    // already made.
    if (!missing.empty()) loaded = nameLoader_(missing);
  } else {
    Load(first, end - 1);
  }
  std::vector<std::string> names;
  names.reserve(end - first);
  for (std::size_t i = first; i < end; ++i) {
    const Slot& slot = slots_[i];
    if (slot.row) {
      names.push_back(slot.row->name);
    } else if (nameLoader_) {
      const auto found = loaded.find(slot.id);
      names.push_back(found == loaded.end() ? std::string() : std::move(found->second));
    } else {
      // Load may have cut the range at kMadeRows; At then fetches the rest. It may let earlier
      // rows go, but their names are already copied.
      names.push_back(At(i).name);
    }
  }
  return names;
}

void ClipRows::InsertAtTop(ClipRow row) {
  // Moves every existing row down by one, so indexes held by callers no longer fit.
  slots_.insert(slots_.begin(), Slot{row.id, nullptr});
  Keep(slots_.front(), std::move(row));
}

void ClipRows::Update(std::size_t index, ClipRow row) {
  Slot& slot = slots_.at(index);
  // Must come before Keep, which would otherwise stamp the new row with the old id.
  slot.id = row.id;
  Keep(slot, std::move(row));
}

// The indexes must be ascending and without duplicates, because they are matched in a single pass.
// With 2, 1 only row 2 would go: the pass is already beyond 1 when its turn comes.
void ClipRows::Remove(const std::vector<int>& indexes) {
  std::vector<Slot> kept;
  kept.reserve(slots_.size() - std::min(indexes.size(), slots_.size()));
  auto next = indexes.begin();
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (next != indexes.end() && static_cast<std::size_t>(*next) == i) {
      ++next;
      if (slots_[i].row) --made_;
    } else {
      kept.push_back(std::move(slots_[i]));
    }
  }
  slots_ = std::move(kept);
}

// The order must name each slot exactly once, as a result of SortOrder does. An index left out
// would drop its row while made_ still counted it.
void ClipRows::Reorder(const std::vector<std::size_t>& order) {
  std::vector<Slot> sorted;
  sorted.reserve(order.size());
  for (std::size_t index : order) sorted.push_back(std::move(slots_.at(index)));
  slots_ = std::move(sorted);
}

std::string StatusText(std::string_view categoryName, std::size_t count) {
  return std::string(categoryName) + " - " + std::to_string(count) + " items     ";
}

std::string SearchingStatus(std::size_t examined) {
  return "Searching Item " + std::to_string(examined) + "        ";
}

std::string SearchResultsStatus(std::size_t hits) {
  return "Search Results - " + std::to_string(hits) + " items        ";
}

// With cut set, the text reads: Filter "abc" - first 200 items.
std::string FilterStatus(std::string_view text, std::size_t shown, bool cut) {
  return "Filter \"" + std::string(text) + "\" - " + (cut ? "first " : "") + std::to_string(shown) +
         " items     ";
}

// ---- Sorting ----------------------------------------------------------

int SortKeyForColumn(int column) { return column >= 0 && column <= 5 ? column : 6; }

void SortState::ColumnClicked(int column) {
  const int clicked = SortKeyForColumn(column);
  // A second click on the same key turns the direction round; a click on another key keeps it.
  // Columns above 5 share key 6, so clicking one after another of them also turns it.
  if (clicked == key) descending = !descending;
  key = clicked;
}

// Leaves the rows as they are and returns the order to apply. Sizes compare as numbers, so 9 comes
// before 10, and dates by time; the remaining keys compare as folded text.
std::vector<std::size_t> SortOrder(const std::vector<ClipRow>& rows, const SortState& sort,
                                   store::Database& db, const text::DateSettings& settings) {
  switch (sort.key) {
    case 1: {
      std::vector<std::int64_t> keys;
      keys.reserve(rows.size());
      for (const ClipRow& row : rows) keys.push_back(SizeValue(row.size));
      return StableOrder(keys, sort.descending);
    }
    case 2: {
      // Uses the dates in the store, since the display date is worded for the locale and would not
      // sort by time.
      const auto dates = ReadDateKeys(db, rows, settings);
      std::vector<std::int64_t> keys;
      keys.reserve(rows.size());
      for (const ClipRow& row : rows) {
        const auto found = dates.find(row.id);
        keys.push_back(found == dates.end() ? kUnparsedDate : found->second);
      }
      return StableOrder(keys, sort.descending);
    }
    default: {
      std::vector<std::u16string> keys;
      keys.reserve(rows.size());
      std::string caption;
      // FoldedKey copies the text at once, so the caption buffer can be used again for the next
      // row.
      for (const ClipRow& row : rows) keys.push_back(FoldedKey(TextForKey(row, sort.key, caption)));
      return StableOrder(keys, sort.descending);
    }
  }
}

void SortRows(std::vector<ClipRow>& rows, const SortState& sort, store::Database& db,
              const text::DateSettings& settings) {
  const std::vector<std::size_t> order = SortOrder(rows, sort, db, settings);
  std::vector<ClipRow> sorted;
  sorted.reserve(rows.size());
  for (std::size_t index : order) sorted.push_back(std::move(rows[index]));
  rows = std::move(sorted);
}

// ---- Store changes ----------------------------------------------------

DeleteOutcome DeleteClip(store::Database& db, std::int64_t clipId,
                         std::int64_t currentCategoryId, std::int64_t trashCategoryId) {
  // Deleting inside the trash is final; from any other category the clip only moves to the trash.
  // The outcome tells the caller which of the two happened.
  if (currentCategoryId == trashCategoryId) {
    store::DeleteClipForGood(db, clipId);
    return DeleteOutcome::DeletedForGood;
  }
  store::MoveClipToCategory(db, clipId, trashCategoryId);
  return DeleteOutcome::MovedToTrash;
}

// ---- Column widths of a first start -----------------------------------

std::array<ColumnTexts, 7> FirstStartColumnTexts(const LocaleDates& locale, int year) {
  std::array<ColumnTexts, 7> columns{{{"Name", {}},
                                      {"Size", {"99999999"}},
                                      {"Date", {}},
                                      {"Window", {"Untitled - Notepad"}},
                                      {"Type", {"Text", "RTF", "Bitmap", "Metafile", "Drop Files"}},
                                      {"URL", {}},
                                      {"Hotkey", {}}}};
  // Month names and day-half markers differ in width; digits seldom do.
  for (int month = 1; month <= 12; ++month) {
    for (int hour : {10, 22}) {
      const text::DateTime when{year, month, 28, hour, 58, 58};
      if (auto shown = locale.ShortDateTime(when)) columns[kColDate].samples.push_back(*shown);
    }
  }
  for (char modifier = '1'; modifier <= '6'; ++modifier) {
    for (char key : {'W', 'M'}) {
      columns[kColHotkey].samples.push_back(HotkeyDisplayText(std::string{modifier, key}));
    }
  }
  columns[kColHotkey].samples.push_back(HotkeyDisplayText("F12"));
  return columns;
}

std::array<int, 7> FitColumnWidths(const std::array<ColumnTextWidths, 7>& widths,
                                   const ColumnPadding& padding,
                                   const std::array<int, 7>& designed) {
  std::array<int, 7> fitted = designed;
  for (std::size_t i = 0; i < fitted.size(); ++i) {
    if (widths[i].widestSample <= 0) continue;
    const int caption = widths[i].caption + 2 * padding.header + padding.sortArrow;
    const int cell = widths[i].widestSample + 2 * padding.cell;
    fitted[i] = std::max({designed[i], caption, cell});
  }
  return fitted;
}

}  // namespace browse
