// Writes a clip store of many clips for the end-to-end store benchmark
// (tests/e2e/bench_store.py), through the program's own core: categories as
// the category commands make them, clips as capture writes them (texts as
// the RTF it makes of plain text, foreign RTF as copied, pictures in their
// bitmap file form, file lists as text), so that the file is what a user's
// store of that size holds.
//
//   make_bench_store <store file> <clips> [--old <n>] [--trash <n>]
//
// <clips> are spread over six categories, "Work" holding half of them, with
// dates going back at most two years (730 days) from today. --old adds n
// clips dated five to six years (1,825 to 2,190 days) ago to "Archive", so a
// purge by an age between the two takes exactly those; --trash adds n clips
// to Trash, scattered at random among the others. The file must not exist yet.
// Prints one line per category: id,
// name, clips.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_core.h"
#include "capture/clip_storage.h"
#include "capture/clip_writer.h"
#include "categories/category_store.h"
#include "store/database.h"
#include "text/clip_date.h"
#include "text/rtf.h"

namespace {

// The en-US long time, as a Windows prefix without a locale of its own writes it.
class UsLongTime : public capture::LongTimeFormatter {
 public:
  std::optional<std::string> FormatLongTime(const text::DateTime& t) const override {
    char buffer[32];
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d %s", hour12, t.minute, t.second,
                  t.hour < 12 ? "AM" : "PM");
    return std::string(buffer);
  }
};

// A small deterministic generator, so that two runs make the same store.
class Random {
 public:
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::uint32_t>(state_ >> 32);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

 private:
  std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

const char* const kWords[] = {
    "the",      "report",   "meeting", "invoice", "project", "deadline", "customer", "order",
    "shipping", "address",  "please",  "review",  "attached", "draft",   "budget",   "quarter",
    "monthly",  "summary",  "server",  "config",  "release", "version", "build",    "error",
    "function", "return",   "value",   "thanks",  "regards", "tomorrow", "schedule", "update",
    "password", "account",  "login",   "network", "printer", "office",  "travel",   "hotel",
    "flight",   "receipt",  "payment", "total",   "amount",  "contract", "signed",   "notes",
    "and",      "with",     "for",     "from",    "about",   "after",   "before",   "over"};
const char* const kWindows[] = {"Inbox - Mail",          "Document1 - WordPad",
                                "Untitled - Notepad",    "Quarterly figures - Spreadsheet",
                                "Mozilla Firefox",       "build.log - Editor",
                                "Terminal",              "Project plan - Word"};
const char* const kSites[] = {"https://intranet.example.com/wiki/Release_notes",
                              "https://news.example.org/world/2026/12/markets",
                              "https://docs.example.net/api/reference#functions"};

const char* Word(Random& random) { return kWords[random.Below(sizeof kWords / sizeof *kWords)]; }

// About `bytes` of prose in lines of eight to fourteen words, starting with a
// line that makes the clip's name unique.
std::string Prose(Random& random, int serial, std::size_t bytes) {
  std::string text = "Clip " + std::to_string(serial) + ": ";
  int wordsInLine = 0, lineLength = 8 + random.Below(7);
  while (text.size() < bytes) {
    text += Word(random);
    if (++wordsInLine == lineLength) {
      text += ".\r\n";
      wordsInLine = 0;
      lineLength = 8 + random.Below(7);
    } else {
      text += ' ';
    }
  }
  return text;
}

// Rich text as a word processor puts it on the clipboard: a font and colour
// table, bold and italic runs, one paragraph per line.
std::string ForeignRtf(const std::string& plain) {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 "
      "Calibri;}{\\f1\\fnil\\fcharset0 Consolas;}}\r\n{\\colortbl ;\\red0\\green0\\blue255;}\r\n"
      "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n\\pard\\sa200\\sl276\\slmult1\\f0\\fs22 ";
  bool bold = false;
  std::size_t line = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const char c = plain[i];
    if (c == '\r') continue;
    if (c == '\n') {
      rtf += "\\par\r\n";
      // Every third paragraph in bold, every fifth in the blue code font.
      ++line;
      if (bold) rtf += "\\b0 ";
      bold = line % 3 == 0;
      if (bold) rtf += "\\b ";
      rtf += line % 5 == 0 ? "\\f1\\cf1 " : "\\f0\\cf0 ";
    } else if (c == '\\' || c == '{' || c == '}') {
      rtf += '\\';
      rtf += c;
    } else {
      rtf += c;
    }
  }
  return rtf + "\\par\r\n}\r\n";
}

// A packed 24-bit DIB of a gradient, as the clipboard holds a copied picture.
capture::Bytes GradientDib(int width, int height, int seed) {
  const int stride = (width * 3 + 3) & ~3;
  capture::Bytes dib(40 + static_cast<std::size_t>(stride) * height, 0);
  auto put32 = [&dib](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) dib[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, static_cast<std::uint32_t>(width));
  put32(8, static_cast<std::uint32_t>(height));
  dib[12] = 1;   // planes
  dib[14] = 24;  // bits per pixel
  put32(20, static_cast<std::uint32_t>(stride * height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = &dib[40 + static_cast<std::size_t>(y) * stride + x * 3];
      pixel[0] = static_cast<std::uint8_t>(x * 255 / width);
      pixel[1] = static_cast<std::uint8_t>(y * 255 / height);
      pixel[2] = static_cast<std::uint8_t>(seed * 37);
    }
  return dib;
}

std::string FileList(Random& random, int serial) {
  std::string list;
  const int files = 3 + random.Below(6);
  for (int i = 0; i < files; ++i)
    list += "C:\\Users\\pat\\Documents\\Projects\\" + std::string(Word(random)) + "\\" +
            Word(random) + "_" + std::to_string(serial) + "_" + std::to_string(i) + ".docx\r\n";
  return list;
}

capture::Bytes BytesOf(const std::string& s) { return capture::Bytes(s.begin(), s.end()); }

// The moment `secondsBack` before `now`, by the proleptic calendar.
text::DateTime Before(std::time_t now, std::int64_t secondsBack) {
  const std::time_t then = now - static_cast<std::time_t>(secondsBack);
  std::tm parts{};
  gmtime_r(&then, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

// One clip as capture makes it: mostly texts, some rich text (a few of them
// copied from a web page, with its address and HTML in the comments), file
// lists and a few pictures.
capture::PendingClip MakeClip(Random& random, int serial, std::int64_t categoryId,
                              const text::DateTime& when) {
  static const UsLongTime kTime;
  capture::PendingClip clip;
  store::NewClip& row = clip.row;
  row.categoryId = categoryId;
  row.date = capture::ClipDateText(when, kTime);
  row.window = kWindows[random.Below(sizeof kWindows / sizeof *kWindows)];
  const int pick = random.Below(100);
  std::string plain;
  store::ClipKind kind;
  if (pick < 2) {
    const int width = 24 + random.Below(16), height = 16 + random.Below(8);
    clip.payload = capture::BmpFileFromDib(GradientDib(width, height, serial));
    row.name = capture::ImageName(width, height);
    kind = store::ClipKind::Bitmap;
  } else if (pick < 7) {
    plain = FileList(random, serial);
    clip.payload = BytesOf(text::RtfFromPlainText(plain, "Arial", 10));
    row.name = capture::DroppedFilesName(plain);
    row.window = "Explorer";
    kind = store::ClipKind::DropFiles;
  } else if (pick < 22) {
    plain = Prose(random, serial, 1300);
    clip.payload = BytesOf(ForeignRtf(plain));
    kind = store::ClipKind::Rtf;
    if (pick < 12) {
      const std::string site = kSites[random.Below(3)];
      row.url = site;
      row.window = "Mozilla Firefox";
      clip.notes = "<p>" + plain.substr(0, 400) + "</p>";
    }
  } else {
    plain = Prose(random, serial, 1800);
    clip.payload = BytesOf(text::RtfFromPlainText(plain, "Arial", 10));
    kind = store::ClipKind::Text;
  }
  if (kind != store::ClipKind::Bitmap && kind != store::ClipKind::DropFiles) {
    row.name = capture::NameFromText(plain);
    if (row.url.empty()) row.url = capture::UrlFromName(row.name);
  }
  row.type = std::string(store::TypeName(kind));
  row.size = static_cast<std::int64_t>(clip.payload.size());
  return clip;
}

int Usage() {
  std::fprintf(stderr, "usage: make_bench_store <store file> <clips> [--old <n>] [--trash <n>]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string path = argv[1];
  const int clips = std::atoi(argv[2]);
  int old = 0, trash = 0;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--old") old = std::atoi(argv[i + 1]);
    else if (option == "--trash") trash = std::atoi(argv[i + 1]);
    else return Usage();
  }
  if (clips <= 0 || old < 0 || trash < 0) return Usage();
  if (std::filesystem::exists(path)) {
    std::fprintf(stderr, "%s exists already\n", path.c_str());
    return 2;
  }

  try {
    store::Database db;
    db.Open(path);
    store::CreateTables(db);
    categories::CategoryStore categories(db);
    categories.Load();  // the first start's Trash and default category
    // Shares of the clips in percent; the default category is "Stashling".
    const std::vector<std::pair<std::int64_t, int>> shares = {
        {*categories.NewCategory(0, "Work"), 50},     {categories.DefaultId(), 15},
        {*categories.NewCategory(0, "Personal"), 12}, {*categories.NewCategory(0, "Web"), 10},
        {*categories.NewCategory(0, "Code"), 8},      {*categories.NewCategory(0, "Archive"), 5}};
    const std::int64_t archiveId = shares.back().first;
    categories.SaveTreeBlob();

    std::vector<std::int64_t> categoryOf;  // by percent
    for (const auto& [id, percent] : shares) categoryOf.insert(categoryOf.end(), percent, id);

    Random random;
    std::map<std::int64_t, int> counts;
    const capture::MergePayloads noMerge;  // nothing is appended
    const std::time_t now = std::time(nullptr);
    store::Savepoint all(db);
    int serial = 0;
    // Oldest first, as they were copied: ids grow with the date.
    for (int i = 0; i < old; ++i, ++serial) {
      const std::int64_t back = 6LL * 365 * 86400 - std::int64_t(i) * (365LL * 86400 / old);
      capture::WriteClip(db, MakeClip(random, serial, archiveId, Before(now, back)), noMerge);
      ++counts[archiveId];
    }
    const std::int64_t span = 2LL * 365 * 86400;
    const int total = clips + trash;
    // Clips reach Trash one by one over the years, so its clips lie scattered
    // among the others' ids and pages: a random choice of exactly `trash`.
    Random placement;
    int trashLeft = trash;
    for (int i = 0; i < total; ++i, ++serial) {
      const bool trashed = trashLeft > 0 && placement.Below(total - i) < trashLeft;
      if (trashed) --trashLeft;
      const std::int64_t id =
          trashed ? categories.TrashId() : categoryOf[static_cast<std::size_t>(random.Below(100))];
      const std::int64_t back = span - span * i / total + random.Below(60);
      capture::WriteClip(db, MakeClip(random, serial, id, Before(now, back)), noMerge);
      ++counts[id];
    }
    all.Commit();
    for (const store::CategoryRecord& row : store::ReadCategories(db))
      std::printf("%lld\t%s\t%d\n", static_cast<long long>(row.id), row.name.c_str(),
                  counts[row.id]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_bench_store: %s\n", e.what());
    return 1;
  }
  return 0;
}
