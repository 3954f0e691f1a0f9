// The clip list's data: its rows as read from the store, the texts of their
// cells, their icons and order, the status text, and the store changes made
// from the list (moving clips to a category, deleting them).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/clip_repository.h"
#include "text/clip_date.h"
#include "text/lines.h"

namespace browse {

using text::TrimBlanks;

// Columns of lstDetails, in order. The last one holds the clip id and is
// kept at width 0.
enum ClipColumn : int {
  kColName = 0,
  kColSize,
  kColDate,
  kColWindow,
  kColType,
  kColUrl,
  kColHotkey,
  kColId,
  kClipColumnCount
};

enum class RowIcon { Text, Image, FileList, Metafile, Web };

// One row of the list: the clip record (its name shown trimmed) and the
// texts made from it for the list.
struct ClipRow : store::ClipRecord {
  std::string displayDate;  // the locale's short form, or the stored text
  std::string hotkey;       // HotkeyDisplayText of HotkeyChars
  bool searchHit = false;   // a row of the Find dialog's results
};

// The user's locale as the list needs it. The shell implements it with the
// Windows locale; tests pass a fake.
class LocaleDates {
 public:
  virtual ~LocaleDates() = default;
  // Time separator and day-half markers, for reading stored dates.
  virtual text::DateSettings StoredDateSettings() const = 0;
  // The locale's short date, a blank and its short time; nullopt when the
  // locale cannot write the moment.
  virtual std::optional<std::string> ShortDateTime(const text::DateTime& when) const = 0;
};

// The stored Date in the locale's short form; the stored text unchanged when
// it does not parse or the locale cannot write it.
std::string DisplayDate(std::string_view storedDate, const text::DateSettings& settings,
                        const LocaleDates& locale);

// A row from a record, as filling the list and storing a new clip make it.
ClipRow MakeClipRow(const store::ClipRecord& clip, const text::DateSettings& settings,
                    const LocaleDates& locale);

// The text of a cell; column 0 is the trimmed name, column 7 the clip id.
std::string CellText(const ClipRow& row, int column);

// Web icon for a non-blank address; otherwise by trimmed type.
RowIcon RowIconFor(std::string_view type, std::string_view url);
// The row's icon: a search hit shows a metafile with the text icon.
RowIcon RowIconOf(const ClipRow& row);

// A link in an address cell opens only when it names a scheme ("://").
bool IsLaunchableLink(std::string_view url);

// The rows of a category, newest first. With hotkeyItemsOnly, only clips
// whose HotkeyChars is neither empty nor NULL. A store that is not open gives
// no rows; a damaged one throws store::StoreError.
std::vector<ClipRow> LoadClipRows(store::Database& db, std::int64_t categoryId,
                                  bool hotkeyItemsOnly, const LocaleDates& locale);

// The rows of the given clips that are still in the store, in no particular
// order.
std::vector<ClipRow> LoadClipRowsById(store::Database& db, const std::vector<std::int64_t>& ids,
                                      const LocaleDates& locale);

// The list's rows in the order shown. Rows handed over whole are kept; a list
// filled with ids alone makes a row only when it is asked for, through its
// loader, a block at a time, and keeps at most kMadeRows of them. A clip the
// loader no longer finds shows as a row with its id alone, as do the rows of a
// load that failed (its error is thrown once).
class ClipRows {
 public:
  // Makes the rows of those of the clips still in the store, in any order.
  using Loader = std::function<std::vector<ClipRow>(const std::vector<std::int64_t>& ids)>;
  // The names alone, for a walk through many rows (typing a name in the list).
  using NameLoader = std::function<std::unordered_map<std::int64_t, std::string>(
      const std::vector<std::int64_t>& ids)>;
  static constexpr std::size_t kMadeRows = 4096;
  static constexpr std::size_t kBlock = 64;  // rows made at once on a miss

  void Assign(std::vector<ClipRow> rows);
  void AssignIds(std::vector<std::int64_t> ids, Loader loader, NameLoader names = nullptr);

  std::size_t Count() const { return slots_.size(); }
  std::int64_t IdAt(std::size_t index) const { return slots_.at(index).id; }
  // Index of the row of a clip, or -1.
  int IndexOf(std::int64_t clipId) const;

  // The row at index, made if needed. The reference holds until the next
  // call that is not const.
  const ClipRow& At(std::size_t index);
  // Makes the rows first..last that are not made yet, in one load.
  void Load(std::size_t first, std::size_t last);
  // Every row in order, made as needed without filling the kept ones.
  std::vector<ClipRow> All();
  // The names of up to `count` rows from `first` on, without making rows
  // when there is a name loader.
  std::vector<std::string> Names(std::size_t first, std::size_t count);

  void InsertAtTop(ClipRow row);
  void Update(std::size_t index, ClipRow row);
  // Removes the rows at the indexes, which are ascending and distinct.
  void Remove(const std::vector<int>& indexes);
  // Puts the row at order[i] at index i.
  void Reorder(const std::vector<std::size_t>& order);

 private:
  struct Slot {
    std::int64_t id = 0;
    std::unique_ptr<ClipRow> row;  // null until made
  };
  void Keep(Slot& slot, ClipRow row);
  void Forget();

  std::vector<Slot> slots_;
  Loader loader_;        // empty: every row was handed over whole
  NameLoader nameLoader_;
  std::size_t made_ = 0; // slots holding a row
};

// The status bar's right panel: "<category> - N items     ".
std::string StatusText(std::string_view categoryName, std::size_t count);
// The same panel while a search examines clips, and when it has ended.
std::string SearchingStatus(std::size_t examined);
std::string SearchResultsStatus(std::size_t hits);
// The same panel while the list shows the clips matching a filter text;
// `cut` when more matched than are shown.
std::string FilterStatus(std::string_view text, std::size_t shown, bool cut);

// ---- Sorting ----------------------------------------------------------

// The sort key of a clicked column: columns 0..5 are keys 0..5, any other
// column key 6 (the hotkey text).
int SortKeyForColumn(int column);

// Process-wide sort choice; key 0 ascending at start, kept across refills.
struct SortState {
  int key = 0;
  bool descending = false;

  // A click on the current key's column flips the direction; another column
  // keeps it.
  void ColumnClicked(int column);
};

// The new order of the rows (indexes into rows) for a sort key. Texts compare
// after folding ASCII a..z to upper case, UTF-16 code unit by code unit;
// sizes as integers (a size that is not a number counts as 0); dates by the
// stored Date read from the store once per clip, a Date that does not parse
// (or a clip no longer in the store) sorting as the earliest. Rows that
// compare equal keep their order.
std::vector<std::size_t> SortOrder(const std::vector<ClipRow>& rows, const SortState& sort,
                                   store::Database& db, const text::DateSettings& settings);

// Reorders the rows in place by SortOrder.
void SortRows(std::vector<ClipRow>& rows, const SortState& sort, store::Database& db,
              const text::DateSettings& settings);

// ---- Column widths of a first start -----------------------------------

// What a column must show whole: its caption, and samples of the widest of
// what it holds. Name and URL have no samples: their texts have no bound.
struct ColumnTexts {
  std::string caption;
  std::vector<std::string> samples;
};

// Columns 0..6: a date and time of every month of `year` in the locale's
// short form (two-digit days, morning and evening), every clip type, every
// hotkey modifier with a wide key, and a size of eight digits.
std::array<ColumnTexts, 7> FirstStartColumnTexts(const LocaleDates& locale, int year);

// The widths of a column's texts in pixels, at the list's font.
struct ColumnTextWidths {
  int caption = 0;
  int widestSample = 0;  // 0: the column has no samples
};

// What the list view draws around texts, in pixels at its DPI.
struct ColumnPadding {
  int cell = 0;       // beside a cell's text
  int header = 0;     // beside a caption
  int sortArrow = 0;  // the arrow beside the caption of the sorted column
};

// A column with samples is as wide as the widest of them and as its caption
// with a sort arrow (any column can become the sorted one); a column without
// samples keeps its designed width. None is narrower than designed.
std::array<int, 7> FitColumnWidths(const std::array<ColumnTextWidths, 7>& widths,
                                   const ColumnPadding& padding,
                                   const std::array<int, 7>& designed);

// ---- Store changes ----------------------------------------------------

enum class DeleteOutcome { MovedToTrash, DeletedForGood };

// Delete as the list does it: in Trash the clip goes for good, elsewhere it
// moves to Trash.
DeleteOutcome DeleteClip(store::Database& db, std::int64_t clipId,
                         std::int64_t currentCategoryId, std::int64_t trashCategoryId);

}  // namespace browse
