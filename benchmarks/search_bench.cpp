// What clip search costs as the store grows: the same searches on a store
// of 1,000 and of 100,000 clips of about 2 KB of text or RTF each (a few
// pictures among them), written as the program writes them. Prints the
// median times and the index's build time; asserts nothing.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "browse/clip_search.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "store/search_index.h"
#include "text/rtf.h"

namespace {

using Clock = std::chrono::steady_clock;
// Odd, so that the median is a run that was measured: index 2 of the five sorted times.
constexpr int kRuns = 5;
constexpr std::size_t kCatchUpBatch = 300;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Time(const std::function<void()>& run) {
  const Clock::time_point start = Clock::now();
  run();
  return Ms(Clock::now() - start);
}

// Needs at least one run, since an empty list has no middle element. With runs = 1 it returns that
// single time, which the slow-path search below uses.
double Median(const std::function<void()>& run, int runs = kRuns) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(Time(run));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Made-up words, so that trigrams spread as in real prose.
std::vector<std::string> Vocabulary(std::mt19937& random) {
  // The generator comes by reference, so Fill goes on from where this leaves it. Taking remainders
  // instead of using the library's distributions gives the same words with every standard library.
  std::vector<std::string> words;
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  for (int i = 0; i < 3000; ++i) {
    std::string word;
    const int length = 2 + static_cast<int>(random() % 9);
    for (int j = 0; j < length; ++j) word += letters[random() % 26];
    words.push_back(word);
  }
  return words;
}

struct Store {
  std::filesystem::path file;
  store::Database db;
  std::size_t clips = 0;
};

constexpr std::int64_t kTrashId = 9;

// Every 1000th clip holds "zanzibar"; names are "Invoice <n>" and the
// start of the text. `trash` clips more are filed in kTrashId, spread
// evenly among the others, as clips are moved there over the years.
void Fill(Store& s, std::size_t clips, std::size_t trash = 0) {
  std::mt19937 random(7);
  const std::vector<std::string> words = Vocabulary(random);
  store::Savepoint all(s.db);
  const std::size_t total = clips + trash;
  for (std::size_t i = 0; i < total; ++i) {
    std::string text;
    while (text.size() < 2000) {
      text += words[random() % words.size()];
      text += (random() % 12 == 0) ? "\r\n" : " ";
    }
    if (i % 1000 == 501) text += " zanzibar";
    store::NewClip clip;
    const bool trashed = (i + 1) * trash / total > i * trash / total;
    clip.categoryId = trashed ? kTrashId : 1 + static_cast<std::int64_t>(i % 5);
    clip.name = "Invoice " + std::to_string(i) + " " + text.substr(0, 30);
    clip.date = "15/12/2026 10:00:00";
    clip.window = "Editor";
    std::string payload;
    if (i % 500 == 0) {
      clip.type = "Bitmap";
      payload.assign(20000, 'B');
    } else if (i % 2 == 0) {
      clip.type = "RTF";
      payload = text::RtfFromPlainText(text, "Arial", 10);
    } else {
      clip.type = "Text";
      payload = text;
    }
    clip.size = static_cast<std::int64_t>(payload.size());
    std::istringstream stream(payload);
    store::InsertClip(s.db, clip, stream);
  }
  all.Commit();
  s.clips = total;
}

void Report(const char* what, double small, double large) {
  std::printf("%-44s %10.1f ms %10.1f ms\n", what, small, large);
}

}  // namespace

int main(int argc, char** argv) {
  // The larger store's size; 100,000 unless given.
  const std::size_t largeClips = argc > 1 ? std::stoul(argv[1]) : 100000;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "stashling-search-bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);

  Store small, large;
  double fill[2];
  int n = 0;
  for (auto [s, clips] : {std::pair{&small, std::size_t{1000}}, {&large, largeClips}}) {
    s->file = folder / ("store" + std::to_string(clips) + ".db3");
    s->db.Open(s->file.string());
    store::CreateTables(s->db);
    fill[n++] = Time([&] { Fill(*s, clips); });
    std::printf("filled %zu clips in %.0f ms\n", clips, fill[n - 1]);
  }
  std::printf("%-44s %13s %10zu clips\n", "", "1,000 clips", largeClips);
  Report("store the clips, index kept (one change)", fill[0], fill[1]);

  // Wall time waits for the disk and for other processes; CPU time does not.
  double build[2], buildCpu[2];
  n = 0;
  for (Store* s : {&small, &large}) {
    s->db.ExecSQL("DROP TABLE CLIPSEARCH");
    store::CreateTables(s->db);
    const std::clock_t cpu = std::clock();
    build[n] = Time([&] {
      std::int64_t after = 0;
      while (store::UpdateStaleIndexRows(s->db, after, kCatchUpBatch) > 0) {
      }
      store::MarkSearchIndexComplete(s->db);  // as the catch-up's end does
    });
    buildCpu[n++] = 1000.0 * static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
  }
  Report("build the index (batches of 300)", build[0], build[1]);
  Report("  of it CPU time", buildCpu[0], buildCpu[1]);
  Report("check for stale rows (index current)",
         Median([&] { store::CountStaleIndexedClips(small.db); }),
         Median([&] { store::CountStaleIndexedClips(large.db); }));

  struct Query {
    const char* what;
    browse::SearchRequest request;
  };
  const Query queries[] = {
      {"Text \"zanzibar\" (0.1% of clips), all", {"zanzibar", browse::SearchField::Text, {}}},
      {"Text \"zanzibar\", one category", {"zanzibar", browse::SearchField::Text, 2}},
      {"Text \"qx\" (2 letters), all", {"qx", browse::SearchField::Text, {}}},
      {"Name \"invoice 4242\", all", {"invoice 4242", browse::SearchField::Name, {}}},
      {"Name \"ice 4_42\", all", {"ice 4_42", browse::SearchField::Name, {}}},
      {"Window \"nothing\", all", {"nothing", browse::SearchField::Window, {}}},
  };
  std::size_t hits[2];
  for (const Query& q : queries) {
    double t[2];
    n = 0;
    for (Store* s : {&small, &large}) {
      s->db.SetSearchIndexCurrent(true);
      t[n] = Median([&] { hits[n] = browse::SearchClips(s->db, q.request).size(); });
      ++n;
    }
    char label[96];
    std::snprintf(label, sizeof label, "%s [%zu/%zu hits]", q.what, hits[0], hits[1]);
    Report(label, t[0], t[1]);
  }
  for (const char* text : {"zanzibar", "qx"}) {
    double t[2];
    n = 0;
    for (Store* s : {&small, &large}) {
      t[n++] = Median([&] { browse::FilterClips(s->db, text, 200); });
    }
    char label[96];
    std::snprintf(label, sizeof label, "Filter \"%s\", first 200", text);
    Report(label, t[0], t[1]);
  }
  // A start: the connection opened again, the index's state checked, the
  // first filter typed; beside it the filter once warm, and the first
  // filter as it was while a start could not trust the index (the clips
  // read until a catch-up had checked every row).
  double trust[2], first[2], warm[2], untrusted[2];
  n = 0;
  for (Store* s : {&small, &large}) {
    s->db.Close();
    s->db.Open(s->file.string());
    trust[n] = Time([&] { store::CreateTables(s->db); });
    if (!s->db.SearchIndexCurrent()) std::printf("the index is not trusted!\n");
    first[n] = Time([&] { browse::FilterClips(s->db, "zanzibar", 200); });
    warm[n] = Median([&] { browse::FilterClips(s->db, "zanzibar", 200); });
    s->db.SetSearchIndexCurrent(false);
    untrusted[n] = Time([&] { browse::FilterClips(s->db, "zanzibar", 200); });
    s->db.SetSearchIndexCurrent(true);
    ++n;
  }
  Report("open: tables and the index's state checked", trust[0], trust[1]);
  Report("first filter \"zanzibar\" after opening", first[0], first[1]);
  Report("  the same filter warm", warm[0], warm[1]);
  Report("  first filter, index not trusted (slow path)", untrusted[0], untrusted[1]);

  double slow[2];
  n = 0;
  for (Store* s : {&small, &large}) {
    s->db.SetSearchIndexCurrent(false);
    slow[n++] = Median([&] { browse::SearchClips(s->db, queries[0].request); }, 1);
  }
  Report("Text \"zanzibar\" without the index (slow path)", slow[0], slow[1]);
  std::printf("store file: %.0f MB\n", std::filesystem::file_size(large.file) / 1e6);
  // A purge or Empty Trash takes each clip's index row out too.
  double purge[2];
  n = 0;
  for (Store* s : {&small, &large}) {
    std::vector<std::int64_t> oldest;
    for (std::size_t id = 1; id <= s->clips / 10; ++id) oldest.push_back(static_cast<std::int64_t>(id));
    purge[n++] = Time([&] { store::DeleteClipsForGood(s->db, oldest); });
  }
  Report("delete the oldest 10% of the clips (one change)", purge[0], purge[1]);
  small.db.Close();
  large.db.Close();

  // Empty Trash of 10,000 clips scattered over stores of 1,000 and of
  // `largeClips` other clips. "With the index rows" is the delete with each
  // row's removal in the same change; "at once" is what the window waits
  // for now, the rows then removed in the background's batches.
  constexpr std::size_t kTrash = 10000;
  double together[2], atOnce[2], rows[2], longestBatch[2];
  n = 0;
  for (const std::size_t clips : {std::size_t{1000}, largeClips}) {
    Store a, b;
    a.file = folder / ("trash" + std::to_string(clips) + "a.db3");
    b.file = folder / ("trash" + std::to_string(clips) + "b.db3");
    a.db.Open(a.file.string());
    store::CreateTables(a.db);
    Fill(a, clips, kTrash);
    a.db.Close();
    std::filesystem::copy_file(a.file, b.file);
    a.db.Open(a.file.string());
    store::CreateTables(a.db);
    b.db.Open(b.file.string());
    store::CreateTables(b.db);
    together[n] = Time([&] {
      store::Savepoint change(a.db);
      store::DeleteClipsOfCategory(a.db, kTrashId);
      while (store::RemoveWaitingIndexRows(a.db, kTrash) > 0) {
      }
      change.Commit();
    });
    atOnce[n] = Time([&] { store::DeleteClipsOfCategory(b.db, kTrashId); });
    longestBatch[n] = 0;
    rows[n] = Time([&] {
      for (;;) {
        std::size_t done = 0;
        const double t = Time([&] { done = store::RemoveWaitingIndexRows(b.db, 40); });
        longestBatch[n] = std::max(longestBatch[n], t);
        if (done == 0) break;
      }
    });
    ++n;
  }
  std::printf("%-44s %13s %10zu clips\n", "Empty Trash of 10,000 scattered clips", "1,000 clips",
              largeClips);
  Report("  with the index rows (one change)", together[0], together[1]);
  Report("  at once, the index rows left for later", atOnce[0], atOnce[1]);
  Report("  then the rows, in batches of 40", rows[0], rows[1]);
  Report("    the longest batch", longestBatch[0], longestBatch[1]);
  std::filesystem::remove_all(folder);
}
