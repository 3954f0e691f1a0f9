// Filling and sorting the clip list for a category of 10,000 clips, on a
// store file as the program has it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "browse/clip_list.h"
#include "store/database.h"
#include "text/clip_date.h"

namespace {

// Rows expected in kCategory. The store gets twice as many, and BM_LoadCategory checks the loaded
// count against this figure.
constexpr int kClips = 10000;
constexpr std::int64_t kCategory = 1;

// Writes the short form without consulting any locale.
class PlainLocale : public browse::LocaleDates {
 public:
  // SortBench hands SortOrder an equally default DateSettings, so loading and sorting work from
  // the same date settings.
  text::DateSettings StoredDateSettings() const override { return text::DateSettings(); }
  std::optional<std::string> ShortDateTime(const text::DateTime& when) const override {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%d/%d/%04d %d:%02d", when.month, when.day, when.year,
                  when.hour, when.minute);
    return std::string(buffer);
  }
};

// One store with 10,000 clips in the category and as many elsewhere, made
// once for all benchmarks and removed at exit.
class BenchStore {
 public:
  BenchStore() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "stashling-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and folder_ can take the
    // name only after this call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    db.Open((folder_ / "stashling.db3").string());
    store::CreateTables(db);
    // One transaction around all 20,000 inserts; committing each row by itself would make the
    // setup wait for the disk every time.
    db.ExecSQL("BEGIN");
    static const char* const kTypes[] = {"Text", "RTF", "Bitmap", "Drop Files", "Metafile"};
    for (int i = 0; i < 2 * kClips; ++i) {
      store::Statement insert = db.Prepare(
          "INSERT INTO CLIPDATA (CatID,Name,Size,Date,Window,Type,URL,HotkeyChars) "
          "VALUES (?,?,?,?,?,?,?,?)");
      // Pseudo-random fields, so that no sort meets presorted input.
      const unsigned mix = static_cast<unsigned>(i) * 2654435761u;
      // Each field comes from other bits of mix, whose multiplication wraps at 32 bits. For i = 1,
      // mix is 2654435761, which gives 14 April 2016, 07:03:11. Days stop at 28 so that the date
      // exists in every month.
      text::DateTime when;
      when.year = 2015 + static_cast<int>(mix % 10);
      when.month = 1 + static_cast<int>((mix >> 4) % 12);
      when.day = 1 + static_cast<int>((mix >> 8) % 28);
      when.hour = static_cast<int>((mix >> 12) % 24);
      when.minute = static_cast<int>((mix >> 16) % 60);
      when.second = static_cast<int>((mix >> 20) % 60);
      // Even i go to kCategory and odd i to the next one, so each gets exactly kClips rows.
      insert.BindInt64(1, i % 2 == 0 ? kCategory : kCategory + 1);
      insert.BindText(2, " clip " + std::to_string(mix % 100000) + " of some copied text");
      insert.BindInt64(3, static_cast<std::int64_t>(mix % 200000));
      insert.BindText(4, text::FormatClipDate24(when));
      insert.BindText(5, "Untitled - Notepad " + std::to_string(mix % 37));
      insert.BindText(6, kTypes[i % 5]);
      insert.BindText(7, i % 9 == 0 ? "https://example.com/" + std::to_string(i) : "");
      // Multiples of 50 are even, so all 400 clips with a hotkey land in kCategory and none in the
      // other category.
      insert.BindText(8, i % 50 == 0 ? "5K" : "");
      insert.Step();
    }
    db.ExecSQL("COMMIT");
    // Loaded once here, after the commit, so that the sort benchmarks time sorting without the
    // load.
    rows = browse::LoadClipRows(db, kCategory, false, locale);
  }
  ~BenchStore() {
    // The database has to let go of its file before the folder is removed. The error_code overload
    // keeps a failed removal from throwing out of the destructor.
    db.Close();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  store::Database db;
  PlainLocale locale;
  std::vector<browse::ClipRow> rows;

 private:
  std::filesystem::path folder_;
};

BenchStore& Store() {
  // Built on the first call, which each benchmark makes before its timed loop, so the setup is not
  // in the measured time.
  static BenchStore store;
  return store;
}

void BM_LoadCategory(benchmark::State& state) {
  BenchStore& s = Store();
  for (auto _ : state) {
    auto rows = browse::LoadClipRows(s.db, kCategory, false, s.locale);
    benchmark::DoNotOptimize(rows.data());
    if (rows.size() != kClips) state.SkipWithError("wrong row count");
  }
  state.SetItemsProcessed(state.iterations() * kClips);
}
BENCHMARK(BM_LoadCategory)->Unit(benchmark::kMillisecond);

void BM_LoadHotkeyItemsOnly(benchmark::State& state) {
  BenchStore& s = Store();
  for (auto _ : state) {
    auto rows = browse::LoadClipRows(s.db, kCategory, true, s.locale);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_LoadHotkeyItemsOnly)->Unit(benchmark::kMillisecond);

// The Arg value picks the direction: 0 sorts ascending, anything else descending.
void SortBench(benchmark::State& state, int key) {
  BenchStore& s = Store();
  browse::SortState sort;
  sort.key = key;
  sort.descending = state.range(0) != 0;
  for (auto _ : state) {
    auto order = browse::SortOrder(s.rows, sort, s.db, text::DateSettings());
    benchmark::DoNotOptimize(order.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.rows.size()));
}

void BM_SortByName(benchmark::State& state) { SortBench(state, 0); }
void BM_SortBySize(benchmark::State& state) { SortBench(state, 1); }
void BM_SortByDate(benchmark::State& state) { SortBench(state, 2); }
BENCHMARK(BM_SortByName)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortBySize)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByDate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
