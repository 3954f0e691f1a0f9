/*
 * Exercises the storing of captured clips against a database in a temporary directory, together
 * with the date and picture conversions. A clip is a row in CLIPDATA plus a payload in BLOBS that
 * refers to it by ClipID, and the tests read both back after each kind of change. The date test
 * replaces the locale's formatter with a fake, so its results do not depend on the machine. The
 * picture tests build packed DIBs from a spec, turn them into BMP files and back, and expect an
 * empty result when the parts do not fit together.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "capture/clip_storage.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "store_test_support.h"

namespace {

using capture::Bytes;
using storetest::NoOpenStatements;
using storetest::Rows;
using Table = std::vector<std::vector<std::string>>;

class CaptureStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(dir.File("stashling.db3"));
    store::CreateTables(db);
  }

  // Stores a clip through the same stream interface the tests examine and returns its row id. Size
  // is the payload's byte count, while date, window and type are fixed, so later checks can spell
  // out the expected row.
  std::int64_t Insert(std::int64_t category, const std::string& name, const std::string& payload) {
    store::NewClip row;
    row.categoryId = category;
    row.name = name;
    row.size = static_cast<std::int64_t>(payload.size());
    row.date = "01/02/2024 10:00:00";
    row.window = "Notepad";
    row.type = "Text";
    std::istringstream stream(payload);
    return store::InsertClip(db, row, stream);
  }

  // Builds the string from the byte range, so zero bytes do not end it early and an empty payload
  // gives "".
  std::string PayloadText(std::int64_t clipId) {
    const Bytes bytes = store::ReadPayload(db, clipId);
    return std::string(bytes.begin(), bytes.end());
  }

  // Declared before db because members are destroyed in reverse order: the database object goes
  // first, then the directory that holds its file.
  storetest::TempDir dir;
  store::Database db;
};

// ---- Insert ------------------------------------------------------------------

TEST_F(CaptureStorageTest, InsertMakesTheRowWithBoundTextsAndItsPayload) {
  store::NewClip row;
  row.categoryId = 7;
  // Holds both kinds of quotes and the end of a statement. It comes back unchanged only if it is
  // bound as a value, not joined into the SQL text.
  row.name = "  O'Brien's \"notes\"'); DROP TABLE CLIPDATA; --";
  // Differs on purpose from the 13 bytes of payload: reading 1234 back shows that the caller's
  // size is stored, not one measured from the stream.
  row.size = 1234;
  row.date = "12/31/2023 23:59:58";
  row.window = "Caf\xC3\xA9 - Notepad";
  row.type = "RTF";
  row.url = "http://example.com/?a='1'";
  std::istringstream payload("{\\rtf1 hello}");

  const std::int64_t id = store::InsertClip(db, row, payload);

  // The typeof columns tell a stored integer from its text form, which would look the same in
  // Rows. The last four columns are not set by an insert and must stay NULL.
  EXPECT_EQ(Rows(db, "SELECT ROWID, CatID, typeof(CatID), Name, Size, typeof(Size), Date, Window, "
                     "Type, URL, BlobFile, Notes, HotkeyChars, HotkeyAction FROM CLIPDATA"),
            (Table{{std::to_string(id), "7", "integer", row.name, "1234", "integer", row.date,
                    row.window, "RTF", row.url, "<null>", "<null>", "<null>", "<null>"}}));
  EXPECT_EQ(PayloadText(id), "{\\rtf1 hello}");
  EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM BLOBS WHERE ClipID=" + std::to_string(id)),
            Table{{"1"}});
  EXPECT_TRUE(NoOpenStatements(db));
}

TEST_F(CaptureStorageTest, EachInsertGetsItsOwnIdAndPayloadFromTheStreamPosition) {
  const std::int64_t first = Insert(1, "first", "one");
  const std::int64_t second = Insert(1, "second", "");

  store::NewClip row;
  row.categoryId = 2;
  row.type = "Bitmap";
  std::istringstream stream("skipBM-rest");
  // Skips the four bytes of "skip". The insert must read from here to the end without rewinding,
  // which leaves "BM-rest".
  stream.seekg(4);
  const std::int64_t third = store::InsertClip(db, row, stream);

  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_EQ(PayloadText(first), "one");
  EXPECT_EQ(PayloadText(second), "");
  EXPECT_EQ(PayloadText(third), "BM-rest");
  // A name or URL left unset is stored as empty text, not as NULL, which Rows would show as
  // <null>.
  EXPECT_EQ(Rows(db, "SELECT Name, URL FROM CLIPDATA ORDER BY ROWID"),
            (Table{{"first", ""}, {"second", ""}, {"", ""}}));
}

// Removes one table at a time so that the insert fails at either half. CreateTables runs again
// while BLOBS still exists, so it has to accept tables that are already there.
TEST_F(CaptureStorageTest, AClipIsStoredWholeOrNotAtAll) {
  // No CLIPDATA table: nothing at all is stored.
  db.ExecSQL("DROP TABLE CLIPDATA");
  EXPECT_THROW(Insert(1, "lost", "payload"), store::StoreError);
  EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM BLOBS"), Table{{"0"}});

  // No BLOBS table: no empty clip is left behind either.
  store::CreateTables(db);
  // Gives the failed insert a neighbour: undoing it must remove only the "lost" row and leave this
  // one.
  Insert(1, "earlier", "kept");
  db.ExecSQL("DROP TABLE BLOBS");
  EXPECT_THROW(Insert(1, "lost", "payload"), store::StoreError);
  EXPECT_EQ(Rows(db, "SELECT Name FROM CLIPDATA"), Table{{"earlier"}});
  // The insert that threw must also have released its statements; one left open could block later
  // schema changes on this connection.
  EXPECT_TRUE(NoOpenStatements(db));
}

// ---- Append ------------------------------------------------------------------

TEST_F(CaptureStorageTest, NewestClipIsTheHighestRowIdOfThatCategory) {
  EXPECT_EQ(store::NewestClipOfCategory(db, 3), std::nullopt);
  // The two categories alternate, so the highest row id of the whole table, d, is the wrong answer
  // for category 3.
  const std::int64_t a = Insert(3, "a", "x");
  const std::int64_t b = Insert(4, "b", "x");
  const std::int64_t c = Insert(3, "c", "x");
  const std::int64_t d = Insert(4, "d", "x");
  EXPECT_EQ(store::NewestClipOfCategory(db, 3), c);
  EXPECT_EQ(store::NewestClipOfCategory(db, 4), d);
  EXPECT_EQ(store::NewestClipOfCategory(db, 5), std::nullopt);
  // With c gone the answer falls back to a, so it has to come from the rows present and not from a
  // remembered id.
  db.ExecSQL("DELETE FROM CLIPDATA WHERE ROWID=" + std::to_string(c));
  EXPECT_EQ(store::NewestClipOfCategory(db, 3), a);
  (void)b;
}

TEST_F(CaptureStorageTest, ReplacingThePayloadKeepsTheRowAndSetsTheSize) {
  const std::int64_t target = Insert(3, "older", "older text");
  const std::int64_t other = Insert(3, "other", "untouched");
  db.ExecSQL("UPDATE CLIPDATA SET URL='http://kept' WHERE ROWID=" + std::to_string(target));
  // A clip whose payload was written twice before must end with exactly one.
  store::InsertPayload(db, Bytes{'d', 'u', 'p'}, target);

  // 33 bytes against the 10 of "older text", so a Size that was not updated shows up below.
  const std::string merged = "{\\rtf1 older text\\par newer text}";
  store::ReplacePayload(db, target, Bytes(merged.begin(), merged.end()));

  // Selects whatever payload rows the clip has; a single one with the merged text proves that both
  // earlier ones are gone.
  EXPECT_EQ(Rows(db, "SELECT ITEM FROM BLOBS WHERE ClipID=" + std::to_string(target)),
            Table{{merged}});
  // Of these columns only Size changes. Type stays "Text" although the new payload is RTF, so a
  // replacement does not adjust the type.
  EXPECT_EQ(Rows(db, "SELECT Name, Size, Date, Window, Type, URL FROM CLIPDATA WHERE ROWID=" +
                         std::to_string(target)),
            (Table{{"older", std::to_string(merged.size()), "01/02/2024 10:00:00", "Notepad",
                    "Text", "http://kept"}}));
  EXPECT_EQ(PayloadText(other), "untouched");
  // "untouched" has 9 bytes; any other number would mean the size update reached beyond its own
  // clip.
  EXPECT_EQ(Rows(db, "SELECT Size FROM CLIPDATA WHERE ROWID=" + std::to_string(other)),
            Table{{"9"}});
}

TEST_F(CaptureStorageTest, NotesAreBoundAndSetOnOneClipOnly) {
  const std::int64_t a = Insert(1, "a", "x");
  const std::int64_t b = Insert(1, "b", "x");
  const std::string html = "<p class='x'>it's \"quoted\"</p>\r\nline two";
  store::SetClipNotes(db, a, html);
  EXPECT_EQ(Rows(db, "SELECT ROWID, Notes FROM CLIPDATA ORDER BY ROWID"),
            (Table{{std::to_string(a), html}, {std::to_string(b), "<null>"}}));
  // A second call overwrites the first notes instead of adding to them.
  store::SetClipNotes(db, a, "replaced");
  EXPECT_EQ(Rows(db, "SELECT Notes FROM CLIPDATA WHERE ROWID=" + std::to_string(a)),
            Table{{"replaced"}});
}

// ---- Date ----------------------------------------------------------------------

class FakeLongTime : public capture::LongTimeFormatter {
 public:
  explicit FakeLongTime(bool twelveHour, bool fails = false)
      : twelveHour_(twelveHour), fails_(fails) {}
  std::optional<std::string> FormatLongTime(const text::DateTime& t) const override {
    // Stands for a locale call that fails; ClipDateText must then give an empty string, not a date
    // without its time.
    if (fails_) return std::nullopt;
    char buffer[32];
    if (twelveHour_) {
      // Twelve-hour clocks have no hour 0: 0 and 12 both become 12, and 14 becomes 2.
      const int hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
      std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d %s", hour, t.minute, t.second,
                    t.hour < 12 ? "AM" : "PM");
    } else {
      std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    }
    return std::string(buffer);
  }

 private:
  bool twelveHour_;
  bool fails_;
};

// The date part is always MM/DD/YYYY with leading zeros, so year 999 reads 0999; only the time
// follows the formatter. A month of 0 or 13 or a day of 0 gives an empty string even though the
// formatter would succeed.
TEST(CaptureStorageDate, MonthDayYearThenTheLocaleLongTime) {
  const FakeLongTime h24(false), h12(true), broken(false, true);
  struct Case {
    text::DateTime time;
    const capture::LongTimeFormatter* formatter;
    std::string date;
  };
  const std::vector<Case> cases = {
      {{2024, 3, 7, 14, 5, 9}, &h24, "03/07/2024 14:05:09"},
      {{2024, 3, 7, 14, 5, 9}, &h12, "03/07/2024 2:05:09 PM"},
      {{2023, 12, 31, 0, 0, 0}, &h12, "12/31/2023 12:00:00 AM"},
      {{999, 1, 1, 9, 0, 0}, &h24, "01/01/0999 09:00:00"},
      {{2024, 3, 7, 14, 5, 9}, &broken, ""},
      {{2024, 13, 7, 14, 5, 9}, &h24, ""},
      {{2024, 0, 7, 14, 5, 9}, &h24, ""},
      {{2024, 3, 0, 14, 5, 9}, &h24, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(capture::ClipDateText(c.time, *c.formatter), c.date) << c.date;
  }
}

// ---- Pictures ------------------------------------------------------------------

void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  // Low byte first, as DIB and BMP headers store their numbers; bits above the sixteenth are
  // dropped.
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t Get32(const Bytes& b, std::size_t at) {
  // The top byte is widened before its shift, because a byte promotes to int and a value of 128 or
  // more shifted by 24 would not fit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The cases fill this by position, so the field order must stay. {40, 3, 2, 1, 24, 0, 0, 0, 0, 24}
// is a 40-byte header, 3 x 2 pixels, one plane, 24 bits and 24 pixel bytes. Nothing checks that
// the sizes agree, which is how broken pictures are made.
struct DibSpec {
  std::uint32_t headerSize = 40;
  std::int32_t width = 3;
  std::int32_t height = 2;
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t sizeImage = 0;
  std::uint32_t clrUsed = 0;
  std::size_t extraBeforeBits = 0;  // masks and colour table, in bytes
  std::size_t bitsSize = 0;         // pixel bytes actually present
  std::size_t padding = 0;          // bytes after the picture
};

// A packed DIB whose bytes are numbered, so a test sees which ones were kept.
Bytes MakeDib(const DibSpec& s) {
  // The header size must be 12 or at least 36, since the writes below reach byte 35.
  Bytes dib(s.headerSize + s.extraBeforeBits + s.bitsSize + s.padding);
  // The numbers repeat only after 256 bytes, so shifted or swapped bytes show up in a comparison.
  for (std::size_t i = 0; i < dib.size(); ++i) dib[i] = static_cast<std::uint8_t>(i * 7 + 1);
  Put32(dib, 0, s.headerSize);
  // The 12-byte core header has 16-bit width and height and ends after the bit count, so the
  // remaining fields do not exist.
  if (s.headerSize == 12) {
    Put16(dib, 4, static_cast<std::uint32_t>(s.width));
    Put16(dib, 6, static_cast<std::uint32_t>(s.height));
    Put16(dib, 8, s.planes);
    Put16(dib, 10, s.bitCount);
    return dib;
  }
  Put32(dib, 4, static_cast<std::uint32_t>(s.width));
  Put32(dib, 8, static_cast<std::uint32_t>(s.height));
  Put16(dib, 12, s.planes);
  Put16(dib, 14, s.bitCount);
  Put32(dib, 16, s.compression);
  Put32(dib, 20, s.sizeImage);
  Put32(dib, 32, s.clrUsed);
  // Longer headers carry colour space and profile fields here; the numbered filler could otherwise
  // be read as a profile offset and size.
  if (s.headerSize >= 52) {
    for (std::size_t at = 36; at < s.headerSize; ++at) dib[at] = 0;  // no profile
  }
  return dib;
}

// The expected offset is 14 bytes of file header, plus the info header, plus masks and colour
// table. Rows are padded to four bytes: 33 pixels of 1 bit take 8 bytes, so two rows make 16.
TEST(CaptureStoragePictures, BmpFileFromWellFormedDibs) {
  struct Case {
    const char* label;
    DibSpec spec;
    int width, height;
    std::uint32_t offBits;
  };
  std::vector<Case> cases;
  // 24 bits, 3 wide: rows of 9 bytes padded to 12.
  cases.push_back({"24-bit BI_RGB", {40, 3, 2, 1, 24, 0, 0, 0, 0, 24}, 3, 2, 54});
  // A negative height means the rows run from the top; the layout reports it as 2.
  cases.push_back({"top-down", {40, 3, -2, 1, 24, 0, 0, 0, 0, 24}, 3, 2, 54});
  // With biClrUsed 0 an 8-bit picture has the full 256 entries of four bytes, 1024 in all.
  cases.push_back({"8-bit full table", {40, 5, 1, 1, 8, 0, 0, 0, 1024, 8}, 5, 1, 54 + 1024});
  cases.push_back({"8-bit biClrUsed 3", {40, 4, 2, 1, 8, 0, 0, 3, 12, 8}, 4, 2, 54 + 12});
  cases.push_back({"1-bit", {40, 33, 2, 1, 1, 0, 0, 0, 8, 16}, 33, 2, 54 + 8});
  cases.push_back({"4-bit biClrUsed 16", {40, 1, 1, 1, 4, 0, 0, 16, 64, 4}, 1, 1, 54 + 64});
  // 32-bit pixels need no colour table, yet the two entries announced still take 8 bytes and move
  // the bits to 62.
  cases.push_back({"32-bit with an optimising palette", {40, 1, 1, 1, 32, 0, 0, 2, 8, 4}, 1, 1, 62});
  cases.push_back({"32-bit BI_BITFIELDS masks after the header", {40, 2, 2, 1, 32, 3, 0, 0, 12, 16},
                   2, 2, 54 + 12});
  // Here the masks are part of the header, so unlike in the case above no 12 bytes lie between
  // header and bits.
  cases.push_back({"16-bit BI_BITFIELDS in a V5 header", {124, 3, 1, 1, 16, 3, 0, 0, 0, 8}, 3, 1,
                   14 + 124});
  cases.push_back({"V4 header 24-bit", {108, 1, 1, 1, 24, 0, 0, 0, 0, 4}, 1, 1, 14 + 108});
  // The length of compressed rows does not follow from 100 x 100, so the 6 bytes can only come
  // from biSizeImage.
  cases.push_back({"RLE8 takes biSizeImage", {40, 100, 100, 1, 8, 1, 6, 0, 1024, 6}, 100, 100,
                   54 + 1024});
  cases.push_back({"core header 8-bit: three-byte entries", {12, 2, 2, 1, 8, 0, 0, 0, 768, 8}, 2,
                   2, 14 + 12 + 768});
  cases.push_back({"clipboard padding is left out", {40, 1, 1, 1, 24, 0, 0, 0, 0, 4, 12}, 1, 1, 54});

  for (const Case& c : cases) {
    const Bytes dib = MakeDib(c.spec);
    const auto layout = capture::InspectDib(dib);
    ASSERT_TRUE(layout) << c.label;
    EXPECT_EQ(layout->width, c.width) << c.label;
    EXPECT_EQ(layout->height, c.height) << c.label;
    const std::size_t pictureSize = dib.size() - c.spec.padding;
    EXPECT_EQ(layout->totalSize, pictureSize) << c.label;

    const Bytes bmp = capture::BmpFileFromDib(dib);
    ASSERT_EQ(bmp.size(), 14 + pictureSize) << c.label;
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Get32(bmp, 2), bmp.size()) << c.label;
    EXPECT_EQ(Get32(bmp, 6), 0u) << c.label;
    EXPECT_EQ(Get32(bmp, 10), c.offBits) << c.label;
    EXPECT_TRUE(std::equal(dib.begin(), dib.begin() + pictureSize, bmp.begin() + 14)) << c.label;

    // And back, as the paste-back needs it.
    EXPECT_EQ(capture::DibFromBmpFile(bmp), Bytes(dib.begin(), dib.begin() + pictureSize))
        << c.label;
  }
}

TEST(CaptureStoragePictures, BrokenDibsGiveNothing) {
  struct Case {
    const char* label;
    Bytes dib;
  };
  auto with = [](DibSpec s) { return MakeDib(s); };
  // A valid 64-byte picture; most cases below change one thing in it or in a similar one, so that
  // a single check has to reject them.
  DibSpec ok{40, 3, 2, 1, 24, 0, 0, 0, 0, 24};
  // Some values are chosen to defeat careless arithmetic. INT32_MIN has no positive counterpart in
  // 32 bits, and 0x40000000 colours of four bytes wrap to 0 in 32 bits, which would make the table
  // seem to fit. The largest width and height at 32 bits need 2^64 - 2^34 + 4 bytes, more than a
  // signed 64-bit count holds.
  std::vector<Case> cases = {
      {"empty", {}},
      {"three bytes", {40, 0, 0}},
      {"header size 40 but 20 bytes", [&] { Bytes d = with(ok); d.resize(20); return d; }()},
      {"unknown header size", [&] { Bytes d = with(ok); Put32(d, 0, 41); return d; }()},
      {"header size beyond the data", [&] { Bytes d = with(ok); Put32(d, 0, 124); return d; }()},
      {"two planes", with({40, 3, 2, 2, 24, 0, 0, 0, 0, 24})},
      {"7 bits per pixel", with({40, 3, 2, 1, 7, 0, 0, 0, 0, 24})},
      {"zero width", with({40, 0, 2, 1, 24, 0, 0, 0, 0, 24})},
      {"negative width", with({40, -3, 2, 1, 24, 0, 0, 0, 0, 24})},
      {"zero height", with({40, 3, 0, 1, 24, 0, 0, 0, 0, 24})},
      {"most negative height", with({40, 3, INT32_MIN, 1, 24, 0, 0, 0, 0, 24})},
      {"bits one byte short", with({40, 3, 2, 1, 24, 0, 0, 0, 0, 23})},
      {"colour table cut short", with({40, 5, 1, 1, 8, 0, 0, 0, 1000, 0})},
      {"biClrUsed above what 8 bits can index", with({40, 5, 1, 1, 8, 0, 0, 300, 1200, 8})},
      {"biClrUsed far beyond the data", with({40, 1, 1, 1, 32, 0, 0, 0x40000000, 0, 4})},
      {"BI_BITFIELDS with 24 bits", with({40, 3, 2, 1, 24, 3, 0, 0, 12, 24})},
      {"BI_BITFIELDS masks missing", with({40, 1, 1, 1, 32, 3, 0, 0, 4, 0})},
      {"RLE8 without biSizeImage", with({40, 4, 4, 1, 8, 1, 0, 0, 1024, 8})},
      {"RLE8 top-down", with({40, 4, -4, 1, 8, 1, 8, 0, 1024, 8})},
      {"RLE8 data shorter than biSizeImage", with({40, 4, 4, 1, 8, 1, 64, 0, 1024, 8})},
      {"RLE4 with 8 bits", with({40, 4, 4, 1, 8, 2, 8, 0, 1024, 8})},
      {"JPEG compression", with({40, 4, 4, 1, 0, 4, 8, 0, 0, 8})},
      {"size overflowing 64 bits", with({40, 0x7FFFFFFF, 0x7FFFFFFF, 1, 32, 0, 0, 0, 0, 16})},
      {"core header with 16 bits", with({12, 2, 2, 1, 16, 0, 0, 0, 0, 8})},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(capture::InspectDib(c.dib)) << c.label;
    EXPECT_TRUE(capture::BmpFileFromDib(c.dib).empty()) << c.label;
  }
}

TEST(CaptureStoragePictures, EmbeddedColourProfileAfterTheBitsIsKept) {
  // V5 header, 24 bits, 1 x 1: bits at 124..127, then a 6-byte profile and
  // clipboard padding. The profile offset counts from the header's start.
  DibSpec spec{124, 1, 1, 1, 24, 0, 0, 0, 0, 4 + 6, 5};
  Bytes dib = MakeDib(spec);
  Put32(dib, 56, 0x4D424544);  // PROFILE_EMBEDDED
  // 124 bytes of header plus 4 of bits. Set after MakeDib, which clears these fields.
  Put32(dib, 112, 128);
  Put32(dib, 116, 6);
  ASSERT_TRUE(capture::InspectDib(dib));
  // 124 + 4 + 6: the profile counts as part of the picture, the five padding bytes do not.
  EXPECT_EQ(capture::InspectDib(dib)->totalSize, 134u);
  const Bytes bmp = capture::BmpFileFromDib(dib);
  EXPECT_EQ(bmp.size(), 14u + 134);
  EXPECT_EQ(capture::DibFromBmpFile(bmp), Bytes(dib.begin(), dib.begin() + 134));

  // A profile said to lie beyond the data is not invented: the bits end the picture.
  Put32(dib, 112, 4000);
  // 4000 lies beyond the 139 bytes present, so the total falls back to 124 + 4.
  EXPECT_EQ(capture::InspectDib(dib)->totalSize, 128u);
}

TEST(CaptureStoragePictures, DibFromBmpFileChecksTheFileHeader) {
  const Bytes dib = MakeDib({40, 5, 1, 1, 8, 0, 0, 2, 8, 8});
  const Bytes bmp = capture::BmpFileFromDib(dib);
  // The edits below count on the bits starting at 62, after two colour entries.
  ASSERT_EQ(Get32(bmp, 10), 14u + 40 + 8);

  // A writer that leaves room between the colour table and the bits.
  Bytes gapped(bmp.begin(), bmp.begin() + 14 + 40 + 8);
  gapped.insert(gapped.end(), {0xEE, 0xEE, 0xEE, 0xEE});
  gapped.insert(gapped.end(), bmp.begin() + 14 + 40 + 8, bmp.end());
  // Only the offset moves to 66; the file size field still has the old value, which the reader
  // must tolerate here as well.
  Put32(gapped, 10, 14 + 40 + 8 + 4);

  Bytes wrongSize = bmp;
  Put32(wrongSize, 2, 12345);

  struct Case {
    const char* label;
    Bytes file;
    Bytes dib;
  };
  // An empty dib marks a file that must be refused. Offset 58 falls inside the colour table, which
  // ends at 62, and the broken info header claims three planes where a DIB must have one.
  const std::vector<Case> cases = {
      {"as written", bmp, dib},
      {"gap before the bits is removed", gapped, dib},
      {"bfSize is not trusted", wrongSize, dib},
      {"bits pointing into the colour table", [&] { Bytes f = bmp; Put32(f, 10, 14 + 40 + 4); return f; }(), {}},
      {"bits pointing past the end", [&] { Bytes f = bmp; Put32(f, 10, 0xFFFFFFF0u); return f; }(), {}},
      {"bits cut short", Bytes(bmp.begin(), bmp.end() - 1), {}},
      {"no BM signature", [&] { Bytes f = bmp; f[0] = 'X'; return f; }(), {}},
      {"file header only", Bytes(bmp.begin(), bmp.begin() + 14), {}},
      {"shorter than the file header", Bytes(bmp.begin(), bmp.begin() + 10), {}},
      {"empty", {}, {}},
      {"broken info header", [&] { Bytes f = bmp; Put16(f, 14 + 12, 3); return f; }(), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(capture::DibFromBmpFile(c.file), c.dib) << c.label;
}

}  // namespace
