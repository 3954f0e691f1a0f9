// Save As, merge to file and export as files on the real file system, with
// the save dialog answered through the dialog seam.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_win_fixtures.h"
#include "output/win/ansi_code_page.h"
#include "output/win/picture_files.h"
#include "output/win/save_commands.h"
#include "store/settings.h"
#include "text/win/wide.h"
#include "ui/dialogs.h"
#include "ui/gdi.h"
#include "ui/picture.h"

namespace {

using win_test::ReadFileText;
using win_test::TempFolder;

// Each test sets `answerPath`, runs one save command, then reads back the folder and the kept
// requests. The folder belongs to the fixture object, so files written by one test are not seen by
// the next.
class SaveFilesTest : public ::testing::Test {
 protected:
  // The save dialog answers `answerPath`; every request is kept.
  void SetUp() override {
    // The responder holds `this`, so it has to be taken away again before the fixture is
    // destroyed.
    ui::SetDialogResponder([this](const ui::DialogRequest& request) -> std::optional<int> {
      requests.push_back(request);
      // The path goes back through the request's own pointer. Other kinds of request, such as a
      // message box, only get IDOK, so no test waits for a user.
      if (request.kind == "save") *request.answer = answerPath;
      return IDOK;
    });
  }
  void TearDown() override { ui::SetDialogResponder(nullptr); }

  // Save requests are left out, so an empty result means that the user was told nothing.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const ui::DialogRequest& request : requests)
      if (request.kind == "message") texts.push_back(request.text);
    return texts;
  }

  // The names in the folder.
  std::vector<std::string> Files() const {
    // Names come in the order the file system lists them. NTFS lists them alphabetically, and the
    // tests compare against alphabetical lists.
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(Widen(folder.Path() + "\\*").c_str(), &found);
    // A search that cannot start gives the same empty list as a folder with no files.
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      const std::string name = Narrow(found.cFileName);
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return names;
  }

  TempFolder folder;
  std::string answerPath;
  std::vector<ui::DialogRequest> requests;
};

// A 37 x 23 picture with a red square, as the viewer hands it out.
ui::UniqueBitmap TestPicture() {
  ui::ScreenDc screen;
  // The bitmap is made for the screen DC, because one made for a fresh memory DC would be
  // monochrome.
  ui::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.Get(), 37, 23));
  ui::BitmapDc dc(bitmap.Get());
  // FillRect leaves out the right and bottom edges, so the square covers pixels 5 to 14 both ways,
  // 10 x 10 in all.
  const RECT all{0, 0, 37, 23}, square{5, 5, 15, 15};
  // A stock brush belongs to the system and is not deleted, unlike the red one, which has an
  // owner.
  FillRect(dc.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ui::UniqueBrush red(CreateSolidBrush(RGB(255, 0, 0)));
  FillRect(dc.Get(), &square, red.Get());
  return bitmap;
}

TEST_F(SaveFilesTest, PictureIsEncodedInTheFormatItsNameAsksForAndDecodesAtItsSize) {
  struct Case {
    const char* name;
    std::string signature;
  };
  // The upper-case and mixed extensions show that the format is chosen without regard to case. No
  // signature holds a NUL, so building the strings from literals loses nothing.
  const Case cases[] = {
      {"picture.png", "\x89PNG\r\n\x1A\n"},
      {"picture.JPG", "\xFF\xD8\xFF"},
      {"picture.jpeg", "\xFF\xD8\xFF"},
      {"drawing.bmp", "BM"},  // a metafile drawn into a bitmap
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answerPath = folder.Sub(c.name);
    // The stored bytes are empty, so the picture can only come from the callback.
    output::win::SavePictureAs(nullptr, {}, /*metafile=*/true, [] { return TestPicture(); });
    const std::optional<std::string> file = ReadFileText(answerPath);
    // An assertion, since the next lines dereference the optional.
    ASSERT_TRUE(file);
    EXPECT_EQ(file->substr(0, c.signature.size()), c.signature);
    ui::UniqueBitmap decoded = ui::LoadPictureFile(Widen(answerPath));
    ASSERT_TRUE(decoded);
    BITMAP info{};
    GetObjectW(decoded.Get(), sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 37);
    EXPECT_EQ(info.bmHeight, 23);
  }
  // Requests pile up over all four saves: the first is the save dialog with its filter, and no
  // save added a message.
  EXPECT_EQ(requests.front().text, output::kPictureFilter);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SaveFilesTest, StoredPictureIsWrittenAsItIsAndAnUnknownExtensionIsTold) {
  const store::Bytes bmp = {'B', 'M', 1, 2, 3};
  answerPath = folder.Sub("copy.bmp");
  // These five bytes are no valid bitmap and the callback gives none, so an equal file proves that
  // the stored bytes were written without decoding or drawing.
  output::win::SavePictureAs(nullptr, bmp, /*metafile=*/false, [] { return ui::UniqueBitmap(); });
  EXPECT_EQ(ReadFileText(answerPath), std::string("BM\1\2\3"));

  // A metafile under ".emf" is its stored stream.
  const store::Bytes emf = {1, 0, 0, 0, 'E', 'M', 'F'};
  answerPath = folder.Sub("drawing.EMF");
  output::win::SavePictureAs(nullptr, emf, /*metafile=*/true, [] { return ui::UniqueBitmap(); });
  // The length is given because the literal holds NULs, at which the string would otherwise end
  // after one byte.
  EXPECT_EQ(ReadFileText(answerPath), std::string("\1\0\0\0EMF", 7));

  // ".emf" is refused here although it was accepted above: this clip is not a metafile, so it has
  // no stored stream of that kind.
  for (const char* name : {"picture.gif", "picture.emf", "picture"}) {
    // Cleared for each name, so that exactly one message is counted per refusal.
    requests.clear();
    answerPath = folder.Sub(name);
    output::win::SavePictureAs(nullptr, bmp, false, [] { return TestPicture(); });
    ASSERT_EQ(Messages().size(), 1u) << name;
    EXPECT_NE(Messages()[0].find(".bmp, .jpg, .jpeg or .png"), std::string::npos);
  }
  // Only the two earlier saves left a file; a refused name creates nothing, not even an empty
  // file.
  EXPECT_EQ(Files(), (std::vector<std::string>{"copy.bmp", "drawing.EMF"}));
}

TEST_F(SaveFilesTest, MetafileIsWrittenAsAPlaceableWindowsMetafile) {
  // Without a file name the recording stays in memory, and without a reference DC it takes its
  // measures from the display.
  HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  Rectangle(recorder, 0, 0, 60, 40);
  HENHMETAFILE metafile = CloseEnhMetaFile(recorder);
  // The first call only asks for the size, the second fills the buffer. The bytes are a copy, so
  // the handle can be deleted before the save.
  store::Bytes emf(GetEnhMetaFileBits(metafile, 0, nullptr));
  GetEnhMetaFileBits(metafile, static_cast<UINT>(emf.size()), emf.data());
  DeleteEnhMetaFile(metafile);

  answerPath = folder.Sub("drawing.wmf");
  output::win::SavePictureAs(nullptr, emf, true, [] { return ui::UniqueBitmap(); });
  const std::optional<std::string> file = ReadFileText(answerPath);
  ASSERT_TRUE(file);
  ASSERT_GT(file->size(), 22u + 18u);  // the placeable header and a metafile header
  // The placeable key 0x9AC6CDD7, stored low byte first.
  EXPECT_EQ(file->substr(0, 4), "\xD7\xCD\xC6\x9A");
  // The records read back as a Windows metafile.
  HMETAFILE wmf = SetMetaFileBitsEx(static_cast<UINT>(file->size() - 22),
                                    reinterpret_cast<const BYTE*>(file->data() + 22));
  // SetMetaFileBitsEx knows nothing of the placeable header, so it was given the data from byte 22
  // on, where the standard metafile header starts.
  EXPECT_TRUE(wmf);
  if (wmf) DeleteMetaFile(wmf);
}

TEST_F(SaveFilesTest, TextIsSavedAsRtfOrAsPlainTextByItsName) {
  const std::string rtf = "{\\rtf1 \\b bold\\b0\\par}";
  const auto saveAs = [&](const char* name) {
    answerPath = folder.Sub(name);
    // The two texts differ, so the file's content shows which callback was used.
    output::win::SaveTextAs(nullptr, [&] { return rtf; }, [] { return std::string("a\r\nb"); });
    return ReadFileText(answerPath);
  };
  EXPECT_EQ(saveAs("notes.RTF"), rtf);
  // Plain text gets two line ends after it, while the RTF above is written byte for byte. A name
  // without an extension is treated like ".txt".
  EXPECT_EQ(saveAs("notes.txt"), std::string("a\r\nb\r\n\r\n"));
  EXPECT_EQ(saveAs("notes"), std::string("a\r\nb\r\n\r\n"));
  EXPECT_EQ(requests.front().text, output::kTextFilter);
}

TEST_F(SaveFilesTest, FailedWriteTellsTheUserAndLeavesNoFile) {
  // A folder that is not there, and a name taken by a folder: the second
  // fails only when the written file is moved into place.
  CreateDirectoryW(Widen(folder.Sub("taken.txt")).c_str(), nullptr);
  for (const std::string& path : {folder.Sub("missing\\merged.txt"), folder.Sub("taken.txt")}) {
    requests.clear();
    answerPath = path;
    output::win::SaveMergedText(nullptr, "\r\nabc", store::Settings{});
    // Comparing the whole list checks that there was one message only, naming the full path.
    EXPECT_EQ(Messages(), std::vector<std::string>{"Cannot create file " + path});
  }
  // The one name left is the folder made above; no temporary file stays behind.
  EXPECT_EQ(Files(), std::vector<std::string>{"taken.txt"});
}

TEST_F(SaveFilesTest, MergedTextKeepsEveryCharacter) {
  store::Settings settings;
  settings.defFont = "Arial";
  settings.defSize = 10;
  // Merged text begins with a line break, which has to survive into the file.
  const std::string greek = "\r\n\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1";
  answerPath = folder.Sub("greek.txt");
  output::win::SaveMergedText(nullptr, greek, settings);
  // Greek does not fit the code page this test expects, so the file is UTF-8 with its three-byte
  // mark. One line end is added, not two as in SaveTextAs.
  EXPECT_EQ(ReadFileText(answerPath), "\xEF\xBB\xBF" + greek + "\r\n");

  // Text the ANSI code page holds stays in it, without a mark.
  answerPath = folder.Sub("plain.TXT");
  output::win::SaveMergedText(nullptr, "\r\nabc", settings);
  EXPECT_EQ(ReadFileText(answerPath), std::string("\r\nabc\r\n"));

  answerPath = folder.Sub("greek.rtf");
  output::win::SaveMergedText(nullptr, greek, settings);
  const std::optional<std::string> rtf = ReadFileText(answerPath);
  ASSERT_TRUE(rtf);
  // Finding the text at position 0 with rfind is a test for "starts with".
  EXPECT_EQ(rtf->rfind("{\\rtf", 0), 0u);
  EXPECT_NE(rtf->find("Arial"), std::string::npos);
  EXPECT_EQ(requests.front().text, output::kTextFilter);
}

TEST_F(SaveFilesTest, AnsiCodePageRefusesWhatItCannotHold) {
  const output::AnsiCodePage ansi = output::win::SystemAnsiCodePage();
  EXPECT_EQ(ansi.encode("plain ASCII"), std::string("plain ASCII"));
  // Refusal is an empty optional, not text with question marks put in; the merged save needs that
  // to know when to write UTF-8.
  EXPECT_FALSE(ansi.encode("\xCE\xB1\xCE\xB2"));      // Greek
  EXPECT_FALSE(ansi.encode("\xE4\xB8\xAD\xE6\x96\x87"));  // Chinese
  EXPECT_EQ(ansi.charset, output::CharsetName(GetACP()));
}

TEST_F(SaveFilesTest, ExportWritesTheFormatOfItsExtensionOrNothing) {
  output::ExportTable table;
  table.captions = {"Name", "Size"};
  table.widths = {100, 40};
  table.rows = {{{"a\tb", "3"}, 0}};
  answerPath = folder.Sub("list.csv");
  output::win::ExportList(nullptr, table);
  // The expected text comes from the same table through CsvFile, so this checks the choice of
  // format and the writing, not the CSV rules.
  EXPECT_EQ(ReadFileText(answerPath), output::CsvFile(table));

  answerPath = folder.Sub("list.html");
  output::win::ExportList(nullptr, table);
  const std::optional<std::string> html = ReadFileText(answerPath);
  ASSERT_TRUE(html);
  EXPECT_NE(html->find("charset="), std::string::npos);

  answerPath = folder.Sub("list.doc");
  output::win::ExportList(nullptr, table);
  // Requests were not cleared between the exports, so this single message also shows that the
  // first two succeeded silently.
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Files(), (std::vector<std::string>{"list.csv", "list.html"}));
  EXPECT_EQ(requests.front().text, output::kExportFilter);
}

}  // namespace
