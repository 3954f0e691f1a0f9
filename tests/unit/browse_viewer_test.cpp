/*
 * Checks the decisions behind showing and editing a clip: finding a web address in a line, fitting
 * a picture into its box, reading a font size, choosing the type an edited clip is saved as, and
 * limiting how much text or how many comments are shown and wrapped. Most tests run a table of
 * inputs through one function that needs no window. The write-back and notes tests use a real
 * SQLite file, where a clip is a CLIPDATA row and a payload filed under that row's id; their
 * fixture opens the database and creates the tables before each test body runs.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "browse/viewer.h"
#include "text/lines.h"
#include "text/rtf.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "store_test_support.h"

namespace {

using storetest::Rows;
using Table = std::vector<std::vector<std::string>>;

// ---- Web address under the pointer ----------------------------------------------

TEST(BrowseViewerAddress, FirstHttpAddressUpToTheNextBlankOrTheLineEnd) {
  // The address keeps the blank that ends it, and that blank counts as under the pointer. In the
  // first line "see " takes indexes 0 to 3 and the address 4 to 23, so 24 is its blank and 25 is
  // outside. At the end of a line there is no blank to add: 18 characters cover 0 to 17.
  const struct {
    const char* line;
    std::size_t index;
    std::optional<std::string> url;  // nullopt: no address in the line
    bool underPointer;
  } cases[] = {
      {"see http://example.com/a for more", 4, "http://example.com/a ", true},
      {"see http://example.com/a for more", 3, "http://example.com/a ", false},  // the blank before
      {"see http://example.com/a for more", 24, "http://example.com/a ", true},  // its own blank
      {"see http://example.com/a for more", 25, "http://example.com/a ", false},
      {"http://end.of/line", 17, "http://end.of/line", true},
      {"http://end.of/line", 18, "http://end.of/line", false},          // past the last character
      {"http://one.com http://two.com", 20, "http://one.com ", false},  // only the first counts
      {"https://secure.example.com", 3, std::nullopt, false},
      {"www.example.com", 0, std::nullopt, false},
      {"HTTP://upper.case", 0, std::nullopt, false},
      {"", 0, std::nullopt, false},
      // Indexes count UTF-16 code units: "\xC3\xA9" is one, the emoji two.
      {"\xC3\xA9\xF0\x9F\x98\x80 http://x.org", 3, "http://x.org", false},
      {"\xC3\xA9\xF0\x9F\x98\x80 http://x.org", 4, "http://x.org", true},
  };
  for (const auto& c : cases) {
    const auto address = browse::HttpAddressInLine(c.line, c.index);
    // Stops the test on a mismatch, because the lines below dereference both optionals. Rows
    // without an address leave the loop before underPointer is compared.
    ASSERT_EQ(address.has_value(), c.url.has_value()) << c.line;
    if (!address) continue;
    EXPECT_EQ(address->url, *c.url) << c.line;
    EXPECT_EQ(address->underPointer, c.underPointer) << c.line << " at " << c.index;
  }
}

// ---- Pictures -----------------------------------------------------------------------

TEST(BrowseViewerPicture, ModeFromTheImageScaleSetting) {
  // An empty setting and an unknown number both fall back to scrolling.
  EXPECT_EQ(browse::ImageModeFromSetting(""), browse::ImageMode::Scroll);
  EXPECT_EQ(browse::ImageModeFromSetting("0"), browse::ImageMode::Scroll);
  EXPECT_EQ(browse::ImageModeFromSetting("1"), browse::ImageMode::Scale);
  EXPECT_EQ(browse::ImageModeFromSetting("2"), browse::ImageMode::Stretch);
  EXPECT_EQ(browse::ImageModeFromSetting("3"), browse::ImageMode::Scroll);
}

TEST(BrowseViewerPicture, ScaleShrinksByWholePercentsAndCentres) {
  // A picture fits when both sides are at most the box less 10; until then the percentage drops by
  // one. The expected left and top all follow (box - size - 5) / 2 in whole numbers: a width of
  // 391 at 99 % is 387, and (400 - 387 - 5) / 2 = 4. Division truncates towards zero, which gives
  // the last row its top of 0: (8 - 4 - 5) / 2.
  const struct {
    int picW, picH, boxW, boxH;
    browse::PictureBox expected;  // left, top, width, height
  } cases[] = {
      // Fits as it is: own size, centred.
      {100, 50, 400, 300, {147, 122, 100, 50}},
      // Exactly the box less 10 still fits.
      {390, 290, 400, 300, {2, 2, 390, 290}},
      // One pixel too wide: 99 % (truncated) is the first size that fits.
      {391, 100, 400, 300, {4, 98, 387, 99}},
      // Height decides: 1000 high in a 510 box needs 50 %.
      {200, 1000, 600, 510, {247, 2, 100, 500}},
      // Sizes are truncated at every step: 333 * 67 / 100 = 223.
      {333, 333, 233, 233, {2, 2, 223, 223}},
      // A box under 10 pixels can never be fitted: the picture stops at 1 %.
      {500, 400, 8, 8, {-1, 0, 5, 4}},
  };
  for (const auto& c : cases) {
    const browse::PictureBox box = browse::ScaleToFit(c.picW, c.picH, c.boxW, c.boxH);
    EXPECT_EQ(box.width, c.expected.width) << c.picW << "x" << c.picH;
    EXPECT_EQ(box.height, c.expected.height) << c.picW << "x" << c.picH;
    EXPECT_EQ(box.left, c.expected.left) << c.picW << "x" << c.picH;
    EXPECT_EQ(box.top, c.expected.top) << c.picW << "x" << c.picH;
  }
}

TEST(BrowseViewerPicture, ScaleOfAHugePictureDoesNotOverflow) {
  // A side times the percentage leaves the range of a 32-bit int here: 30000000 * 100 is
  // 3000000000, above 2147483647. A wrapped, negative product would look as if it fitted and end
  // the search too early.
  const browse::PictureBox box = browse::ScaleToFit(30000000, 20000000, 1000, 800);
  EXPECT_EQ(box.width, 300000);  // stops at 1 %, computed without wrapping round
  EXPECT_EQ(box.height, 200000);
}

// ---- Edit toolbar -----------------------------------------------------------------

TEST(BrowseViewerFontSize, OnlyWholePositiveNumbersAreApplied) {
  // Blanks around the number and a plus sign are accepted. Any other character refuses the whole
  // text instead of using the digits before it, so "12pt" is not 12. The last row is too large for
  // an int.
  const struct {
    const char* text;
    std::optional<int> size;
  } cases[] = {{"12", 12},
               {" 9 ", 9},
               {"+14", 14},
               {"1638", 1638},
               {"", std::nullopt},
               {"10.5", std::nullopt},
               {"12pt", std::nullopt},
               {"0", std::nullopt},
               {"-3", std::nullopt},
               {"99999999999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(browse::FontSizeFromText(c.text), c.size) << c.text;
}

// ---- Write-back -------------------------------------------------------------------

TEST(BrowseViewerWriteBack, DropFilesBecomeTextWhenOneLineIsNoFile) {
  const std::set<std::string> files{"C:\\a.txt", "C:\\b.txt"};
  std::vector<std::string> asked;
  // Stands in for the file system and records each path it is asked for, so the end of the test
  // can tell whether a lookup took place.
  auto exists = [&](const std::string& path) {
    asked.push_back(path);
    return files.count(path) != 0;
  };
  using Lines = std::vector<std::string>;
  const struct {
    const char* type;
    Lines lines;
    const char* expected;
  } cases[] = {
      {"Drop Files", {"C:\\a.txt", "C:\\b.txt"}, "Drop Files"},
      {"Drop Files", {}, "Drop Files"},
      {"Drop Files", {"C:\\a.txt", "C:\\a.txt edited"}, "Text"},
      {"Drop Files", {"C:\\a.txt", ""}, "Text"},
      {"Text", {"no file"}, "Text"},
      {"RTF", {"no file"}, "RTF"},
      {"Drop Files ", {"no file"}, "Drop Files "},  // compared exactly, not trimmed
  };
  for (const auto& c : cases)
    EXPECT_EQ(browse::WrittenBackType(c.type, c.lines, exists), c.expected) << c.type;
  // The Drop Files rows above have filled the record, so it must be emptied before the Text call
  // is judged.
  asked.clear();
  browse::WrittenBackType("Text", {"C:\\a.txt"}, exists);
  EXPECT_TRUE(asked.empty()) << "only a file list looks at the file system";
}

class BrowseViewerStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(dir.File("stashling.db3"));
    store::CreateTables(db);
  }

  // Adds the row first, because the payload is filed under the id SQLite gives that row. The id
  // has to be read at once: a later insert on the same connection replaces the value
  // LastInsertRowId returns. Size is the payload's length in bytes.
  std::int64_t AddClip(const std::string& type, const std::string& payload) {
    store::Statement insert =
        db.Prepare("INSERT INTO CLIPDATA (CatID,Name,Size,Type) VALUES (1,'clip',?,?)");
    insert.BindInt64(1, static_cast<std::int64_t>(payload.size()));
    insert.BindText(2, type);
    insert.Step();
    const std::int64_t id = db.LastInsertRowId();
    store::InsertPayload(db, store::Bytes(payload.begin(), payload.end()), id);
    return id;
  }

  // Members are destroyed in reverse order, so db goes before the folder object that its file
  // belongs to. Keep dir first.
  storetest::TempDir dir;
  store::Database db;
};

TEST_F(BrowseViewerStoreTest, WriteBackReplacesThePayloadAndSetsSizeAndType) {
  const std::int64_t files = AddClip("Drop Files", "C:\\a.txt\r\n");
  // A second clip that must come through unchanged shows that the write is limited to the given
  // id.
  const std::int64_t other = AddClip("Text", "untouched");
  // A type with a quote and a payload with a NUL: both must go in bound.
  const std::string rtf = std::string("{\\rtf1 it's\0x}", 14);
  // The explicit length of 14 keeps the NUL and the two characters after it; without it the string
  // would end after 11 bytes and Size would not be 14.
  store::WriteBackClip(db, files, store::Bytes(rtf.begin(), rtf.end()), "Te'xt");

  EXPECT_EQ(Rows(db, "SELECT Size, Type, typeof(Size) FROM CLIPDATA WHERE ROWID=" +
                         std::to_string(files)),
            (Table{{"14", "Te'xt", "integer"}}));
  // One row means that the old payload was replaced, not joined by a second one for the same clip.
  EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM BLOBS WHERE CLIPID=" + std::to_string(files)),
            (Table{{"1"}}));
  EXPECT_EQ(store::ReadPayload(db, files), store::Bytes(rtf.begin(), rtf.end()));
  EXPECT_EQ(Rows(db, "SELECT Size, Type FROM CLIPDATA WHERE ROWID=" + std::to_string(other)),
            (Table{{"9", "Text"}}));
  EXPECT_EQ(store::ReadPayload(db, other),
            store::Bytes({'u', 'n', 't', 'o', 'u', 'c', 'h', 'e', 'd'}));
  EXPECT_TRUE(storetest::NoOpenStatements(db));
}

TEST_F(BrowseViewerStoreTest, NotesReadBackAsStoredAndEmptyWhenMissing) {
  const std::int64_t id = AddClip("Text", "x");
  EXPECT_EQ(store::ReadClipNotes(db, id), "");  // NULL
  {
    // The inner block destroys the statement before the notes are read again and before the check
    // for open statements.
    store::Statement set = db.Prepare("UPDATE CLIPDATA SET Notes=? WHERE ROWID=?");
    set.BindText(1, "line one\r\nit's <b>two</b>");
    set.BindInt64(2, id);
    set.Step();
  }
  EXPECT_EQ(store::ReadClipNotes(db, id), "line one\r\nit's <b>two</b>");
  // No row has this id. The result is the same empty text as for a NULL note, so a caller cannot
  // tell the two apart.
  EXPECT_EQ(store::ReadClipNotes(db, id + 100), "");
  EXPECT_TRUE(storetest::NoOpenStatements(db));
}

}  // namespace

namespace {

TEST(BrowseViewerBigText, OnlyTheStartOfABigTextIsShown) {
  // nullopt means that nothing is cut and the payload can be shown as it is.
  EXPECT_EQ(browse::ShownStartOfBigText(text::RtfFromPlainText("small", "Arial", 10)), std::nullopt);
  // A big payload with few characters (formatting, pictures) is shown as its text, whole.
  std::string rich = "{\\rtf1 {\\*\\generator " + std::string(browse::kWholeShownPayload, 'g') + "}short}";
  // The filler sits in an ignorable RTF group, which a reader skips. The payload is over the byte
  // bound, yet its text is only "short", so it comes back whole and without a note about a cut.
  EXPECT_EQ(browse::ShownStartOfBigText(rich), "short");

  std::string big;
  for (int i = 0; big.size() <= browse::kWholeShownPayload; ++i) big += "line " + std::to_string(i) + "\n";
  const std::optional<std::string> shown =
      browse::ShownStartOfBigText(text::RtfFromPlainText(big, "Arial", 10));
  ASSERT_TRUE(shown);
  const std::string crlf = text::WithCrLf(big);
  // The text is plain ASCII, so cutting by bytes equals cutting by characters. The cut is made
  // after line ends became CR LF, and the total named in the note counts those CRs too.
  const std::string start = crlf.substr(0, browse::kShownCharacters);
  EXPECT_EQ(shown->substr(0, start.size()), start);
  EXPECT_NE(shown->find("the first 4000 of its " + std::to_string(crlf.size()) + " characters"),
            std::string::npos)
      << shown->substr(start.size());
  // A small payload with a line beyond the bound is cut too; many lines
  // within it are not.
  const std::string longLine(browse::kShownCharacters + 1, 'x');
  // longLine is one character over the bound. Less its first character it is exactly at the bound,
  // and two such lines stay uncut although together they exceed it: in a small payload the bound
  // holds for each line.
  ASSERT_TRUE(browse::ShownStartOfBigText(text::RtfFromPlainText("a\n" + longLine, "Arial", 10)));
  EXPECT_EQ(browse::ShownStartOfBigText(text::RtfFromPlainText(
                "a\n" + longLine.substr(1) + "\n" + longLine.substr(1), "Arial", 10)),
            std::nullopt);
  // A pair of UTF-16 units is never cut in half.
  const std::string cutPair = std::string(browse::kShownCharacters - 1, 'a') + "\xF0\x9F\x98\x80" +
                              std::string(browse::kWholeShownPayload, 'b');
  // The emoji takes the last unit within the bound and the first one beyond it. The whole pair is
  // dropped, leaving one character less than the bound, and the line break before the note follows
  // directly.
  EXPECT_EQ(browse::ShownStartOfBigText(cutPair)->substr(0, browse::kShownCharacters + 1),
            std::string(browse::kShownCharacters - 1, 'a') + "\r\n");
}

TEST(BrowseViewerComments, LongLinesAndBigNotesAreShownUnwrapped) {
  // Two inclusive bounds decide: the longest line in characters and the whole text in bytes.
  // Passing either one turns wrapping off, and the table tests both at the bound and beyond it.
  const std::size_t line = browse::kWrappedCommentLine;
  // The HTML of a copied page, on one line of 600 KB.
  std::string page = "<div>";
  while (page.size() < 600 * 1024) page += "<p class=\"x\">word &amp; <a href=\"/\">more</a></p>";
  std::string shortLines;  // within the line bound, beyond the size bound
  while (shortLines.size() <= browse::kWrappedCommentsBytes) shortLines += std::string(70, 'w') + "\r\n";
  const std::string wide = "\xC3\xA9";  // two bytes, one character
  const struct {
    const char* what;
    std::string notes;
    bool wrapped;
  } cases[] = {
      {"none", "", true},
      {"a typed comment", "line one\r\nline two", true},
      {"a line at the bound", std::string(line, 'x'), true},
      {"a line beyond it", std::string(line + 1, 'x'), false},
      {"a long line after short ones", "a\nb\r\n" + std::string(line + 1, 'x') + "\nc", false},
      {"many lines each at the bound",
       std::string(line, 'x') + "\r\n" + std::string(line, 'y') + "\n" + std::string(line, 'z'), true},
      {"characters counted, not bytes", [&] {
         // Each of these characters is two bytes, so the line has twice the bound in bytes but
         // exactly the bound in characters. Counting bytes would turn wrapping off here.
         std::string s;
         for (std::size_t i = 0; i < line; ++i) s += wide;
         return s;
       }(), true},
      {"a copied page's HTML", page, false},
      {"short lines beyond the size bound", shortLines, false},
      {"short lines at the size bound", shortLines.substr(0, browse::kWrappedCommentsBytes), true},
  };
  for (const auto& c : cases) EXPECT_EQ(browse::WrapComments(c.notes), c.wrapped) << c.what;
}

}  // namespace
