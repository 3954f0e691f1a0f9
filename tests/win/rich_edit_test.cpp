// The rich edit helpers on real "RICHEDIT50W" controls.
#include <windows.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/rtf.h"
#include "text/win/wide.h"
#include "ui/rich_edit.h"
#include "ui/window.h"

namespace {

// Two hidden rich edit controls take text and RTF through the ui helpers, and the tests read the
// result back from the control itself, as text or as character format. Round trips save from one
// control and load into the other, so the writer's own state cannot make them pass. SetUp loads
// the control library before it creates a window, since the window class does not exist until
// then. A fatal failure there skips the test body, so tests use both handles unchecked.
class RichEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui::LoadRichEditLibrary());
    edit_ = NewEdit();
    other_ = NewEdit();
    ASSERT_TRUE(edit_);
    ASSERT_TRUE(other_);
  }

  static ui::UniqueWindow NewEdit() {
    return ui::UniqueWindow(CreateWindowExW(0, MSFTEDIT_CLASS, L"", ES_MULTILINE, 0, 0, 300, 200,
                                            nullptr, nullptr, nullptr, nullptr));
  }

  // The format of the characters [from, to).
  static CHARFORMAT2W FormatOf(HWND edit, int from, int to) {
    // EM_GETCHARFORMAT describes the selection, so the range is selected first and stays selected;
    // 0 and -1 take the whole text. In the answer dwMask marks the attributes that are the same
    // over the whole selection.
    SendMessageW(edit, EM_SETSEL, from, to);
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return format;
  }

  HWND Edit() const { return edit_.Get(); }
  HWND Other() const { return other_.Get(); }

  ui::UniqueWindow edit_, other_;
};

TEST_F(RichEditTest, PlainTextComesBackWithCrLfLineBreaks) {
  // The e after \xC3\x9F is spelled \x65 because a hex escape takes in all the hex digits that
  // follow it, and a plain e would be one of them.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"hello", "hello"},
      {"", ""},
      {"one\r\ntwo\r\nthree", "one\r\ntwo\r\nthree"},
      {"bare\nfeed", "bare\r\nfeed"},
      {"bare\rreturn", "bare\r\nreturn"},
      {"ends with a break\r\n", "ends with a break\r\n"},
      {"{\\rtf1 not a document}", "{\\rtf1 not a document}"},
      {"Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC \xF0\x9F\x98\x80", "Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC \xF0\x9F\x98\x80"},
  };
  for (const auto& [input, expected] : cases) {
    ui::SetPlainText(Edit(), input, "Arial", 10);
    EXPECT_EQ(ui::GetPlainText(Edit()), expected) << input;
    // The count is in UTF-16 units with a break as two: "bare\r\nfeed" is 4 + 2 + 4 = 10, and the
    // emoji in the last case counts as two for its surrogate pair.
    EXPECT_EQ(ui::CharacterCount(Edit()), static_cast<int>(Widen(expected).size())) << input;
    ui::SetText(Other(), input);
    EXPECT_EQ(ui::GetPlainText(Other()), expected) << input;
  }
}

TEST_F(RichEditTest, PlainTextTakesTheFontSizeAndBlack) {
  struct Case {
    const char* font;
    int points;
  };
  for (const Case& c : std::vector<Case>{{"Arial", 10}, {"Courier New", 14}, {"Tahoma", 8}}) {
    // Earlier content with other formatting must not leak into the new text.
    ui::LoadRtf(Edit(), std::vector<std::uint8_t>{});
    // Twenty point text, as \fs counts half points, and red, since \cf1 is the first colour after
    // the table's empty entry. It differs from the text set next in face, size, colour and both
    // styles.
    const std::string colouredBold =
        "{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}{\\colortbl;\\red255\\green0\\blue0;}"
        "\\f0\\fs40\\cf1\\b\\i old}";
    ASSERT_TRUE(ui::LoadRtf(Edit(), std::vector<std::uint8_t>(colouredBold.begin(), colouredBold.end())));
    ui::SetPlainText(Edit(), "first line\r\nsecond line", c.font, c.points);

    const CHARFORMAT2W format = FormatOf(Edit(), 0, -1);
    EXPECT_EQ(Narrow(format.szFaceName), c.font);
    EXPECT_TRUE(format.dwMask & CFM_FACE) << c.font << ": one face over all the text";
    // yHeight is in twips, twenty to a point, so 14 points read back as 280.
    EXPECT_EQ(format.yHeight, c.points * 20) << c.font;
    EXPECT_TRUE(format.dwMask & CFM_SIZE) << c.font;
    EXPECT_EQ(format.crTextColor, RGB(0, 0, 0)) << c.font;
    // With CFE_AUTOCOLOR set the control would draw in the system's text colour whatever
    // crTextColor says, so black has to be set as a real colour.
    EXPECT_FALSE(format.dwEffects & (CFE_AUTOCOLOR | CFE_BOLD | CFE_ITALIC)) << c.font;

    // The format survives the trip through RTF into another control.
    ASSERT_TRUE(ui::LoadRtf(Other(), ui::SaveRtf(Edit())));
    const CHARFORMAT2W loaded = FormatOf(Other(), 0, -1);
    EXPECT_EQ(Narrow(loaded.szFaceName), c.font);
    EXPECT_EQ(loaded.yHeight, c.points * 20) << c.font;
    EXPECT_EQ(loaded.crTextColor, RGB(0, 0, 0)) << c.font;
    EXPECT_EQ(ui::GetPlainText(Other()), "first line\r\nsecond line");
  }
}

TEST_F(RichEditTest, RtfRoundTripKeepsTextAndFormatting) {
  ui::SetPlainText(Edit(), "plain bold plain\r\nnext paragraph caf\xC3\xA9", "Arial", 12);
  CHARFORMAT2W bold{};
  bold.cbSize = sizeof bold;
  bold.dwMask = CFM_BOLD;
  bold.dwEffects = CFE_BOLD;
  // "plain " is six characters, so "bold" is 6 to 10 with the end left out. The checks below use 0
  // to 5 and 11 to 16, which leaves out the blanks on either side.
  SendMessageW(Edit(), EM_SETSEL, 6, 10);
  SendMessageW(Edit(), EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&bold));

  const ui::RichBytes rtf = ui::SaveRtf(Edit());
  ASSERT_GE(rtf.size(), 5u);
  EXPECT_EQ(std::string(rtf.begin(), rtf.begin() + 5), "{\\rtf");
  EXPECT_EQ(rtf.back(), '}') << "nothing after the closing brace";

  ASSERT_TRUE(ui::LoadRtf(Other(), rtf));
  EXPECT_EQ(ui::GetPlainText(Other()), "plain bold plain\r\nnext paragraph caf\xC3\xA9");
  EXPECT_TRUE(FormatOf(Other(), 6, 10).dwEffects & CFE_BOLD);
  EXPECT_FALSE(FormatOf(Other(), 0, 5).dwEffects & CFE_BOLD);
  EXPECT_FALSE(FormatOf(Other(), 11, 16).dwEffects & CFE_BOLD);
  // Loading replaces what was there, and saving again gives the same document.
  ASSERT_TRUE(ui::LoadRtf(Other(), rtf));
  EXPECT_EQ(ui::GetPlainText(Other()), "plain bold plain\r\nnext paragraph caf\xC3\xA9");
  EXPECT_EQ(ui::SaveRtf(Other()), rtf);
  // Payloads saved before kept a NUL after the brace: they still load as RTF.
  ui::RichBytes withNul = rtf;
  withNul.push_back(0);
  ASSERT_TRUE(ui::LoadRtf(Other(), withNul));
  EXPECT_EQ(ui::GetPlainText(Other()), "plain bold plain\r\nnext paragraph caf\xC3\xA9");
  EXPECT_TRUE(FormatOf(Other(), 6, 10).dwEffects & CFE_BOLD);
}

// The cases expect a payload to be RTF when its very first characters are "{\rtf": one letter
// short, or a blank in front, makes the whole payload text. Text is taken as UTF-8 where it is
// valid UTF-8, and by the ANSI code page otherwise.
TEST_F(RichEditTest, BytesThatAreNotRtfLoadAsPlainText) {
  auto bytes = [](const std::string& s) { return ui::RichBytes(s.begin(), s.end()); };
  // What the ANSI code page makes of a byte that is not UTF-8.
  wchar_t ansi[2] = L"";
  const char e9 = '\xE9';
  // Asked at run time because the code page is the machine's, so the expected character is not the
  // same everywhere.
  MultiByteToWideChar(CP_ACP, 0, &e9, 1, ansi, 1);

  const std::vector<std::pair<ui::RichBytes, std::string>> cases = {
      {bytes("just text\r\nline two"), "just text\r\nline two"},
      {bytes("caf\xC3\xA9 in UTF-8"), "caf\xC3\xA9 in UTF-8"},
      {bytes("caf\xE9 in ANSI"), "caf" + Narrow(std::wstring(1, ansi[0])) + " in ANSI"},
      {bytes("{\\rt incomplete start"), "{\\rt incomplete start"},
      {bytes(" {\\rtf1 after a blank}"), " {\\rtf1 after a blank}"},
      {bytes("{\\rtf1 real {\\b document}}"), "real document"},
      {{}, ""},
  };
  for (const auto& [input, text] : cases) {
    // With old text in place, a load that leaves the control untouched fails, even for the empty
    // payload.
    ui::SetPlainText(Edit(), "previous content", "Arial", 10);
    EXPECT_TRUE(ui::LoadRtf(Edit(), input)) << text;
    EXPECT_EQ(ui::GetPlainText(Edit()), text);
  }
}

TEST_F(RichEditTest, OurPlainTextRtfLoadsAsTheTextInItsFont) {
  auto bytes = [](const std::string& s) { return ui::RichBytes(s.begin(), s.end()); };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"one line", "one line"},
      {"a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd"},
      {"ends with a break\r\n", "ends with a break\r\n"},
      {"\r\n\r\nblank lines first", "\r\n\r\nblank lines first"},
      {"tab\there {braces} \\back \\par", "tab\there {braces} \\back \\par"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xD0\x9F\xD1\x80\xD0\xB8 \xE4\xB8\xAD \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xD0\x9F\xD1\x80\xD0\xB8 \xE4\xB8\xAD \xF0\x9F\x98\x80"},
  };
  for (const auto& [input, shown] : cases) {
    ASSERT_TRUE(ui::LoadRtf(Edit(), bytes(text::RtfFromPlainText(input, "Arial", 10)))) << input;
    EXPECT_EQ(ui::GetPlainText(Edit()), shown);
  }
  // The second name has an accented letter and braces, which would upset the font table's groups
  // if they were written into it bare.
  for (const std::string font : {"Courier New", "Caf\xC3\xA9 {Sans}"}) {
    ASSERT_TRUE(ui::LoadRtf(Edit(), bytes(text::RtfFromPlainText("first\r\nsecond", font, 14))));
    const CHARFORMAT2W format = FormatOf(Edit(), 0, -1);
    EXPECT_EQ(Narrow(format.szFaceName), font);
    EXPECT_EQ(format.yHeight, 14 * 20) << font;
    EXPECT_EQ(format.crTextColor, RGB(0, 0, 0)) << font;
    EXPECT_FALSE(format.dwEffects & (CFE_AUTOCOLOR | CFE_BOLD | CFE_ITALIC)) << font;
    EXPECT_EQ(ui::GetPlainText(Edit()), "first\r\nsecond");
  }
}

// Each of these crashes Wine's control or keeps it busy for minutes when
// read as RTF; refused, it shows the text read out of it.
TEST_F(RichEditTest, RtfThatFailsTheCheckLoadsAsItsText) {
  // depth counts the outer group, so it must be at least 1: nested(33) is the RTF group with 32
  // more groups inside it.
  auto nested = [](std::size_t depth) {
    return "{\\rtf1 " + std::string(depth - 1, '{') + "deep" + std::string(depth - 1, '}') + "}";
  };
  // The last case announces 999 raw bytes after \bin while five follow, so the picture takes in
  // the rest and no text is left.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {nested(33), "deep"},
      {nested(200000), "deep"},
      {"{\\rtf1 \\" + std::string(5000, 'a') + " long word}", "long word"},
      {"{\\rtf1 {\\pict\\bin999 {{{{}", ""},
  };
  for (const auto& [rtf, shown] : cases) {
    // Without this the load below could go through the control's own RTF reader and prove nothing
    // about the fallback.
    ASSERT_NE(text::CheckRtf(rtf), text::RtfCheck::Safe);
    ui::SetPlainText(Edit(), "previous content", "Arial", 10);
    EXPECT_TRUE(ui::LoadRtf(Edit(), ui::RichBytes(rtf.begin(), rtf.end()))) << rtf.substr(0, 40);
    EXPECT_EQ(ui::GetPlainText(Edit()), shown) << rtf.substr(0, 40);
  }
}

TEST_F(RichEditTest, TextModeChangesOnlyAfterEmptying) {
  ui::SetPlainText(Edit(), "some text", "Arial", 10);
  // The control refuses a new text mode while it holds text, so the helper has to empty it first,
  // as the empty read below shows.
  EXPECT_TRUE(ui::SetTextMode(Edit(), false));
  // The answer also carries undo and code page flags, so it is masked down to the two text modes.
  EXPECT_EQ(SendMessageW(Edit(), EM_GETTEXTMODE, 0, 0) & (TM_PLAINTEXT | TM_RICHTEXT), TM_PLAINTEXT);
  EXPECT_EQ(ui::GetPlainText(Edit()), "");
  ui::SetText(Edit(), "plain mode\r\ntext");
  EXPECT_EQ(ui::GetPlainText(Edit()), "plain mode\r\ntext");

  EXPECT_TRUE(ui::SetTextMode(Edit(), true));
  EXPECT_EQ(SendMessageW(Edit(), EM_GETTEXTMODE, 0, 0) & (TM_PLAINTEXT | TM_RICHTEXT), TM_RICHTEXT);
  const std::string rtf = "{\\rtf1 rich {\\b again}}";
  ASSERT_TRUE(ui::LoadRtf(Edit(), ui::RichBytes(rtf.begin(), rtf.end())));
  EXPECT_EQ(ui::GetPlainText(Edit()), "rich again");
  EXPECT_TRUE(FormatOf(Edit(), 5, 10).dwEffects & CFE_BOLD);
}

// Copy-back takes the reader's text instead of the control's for documents
// the reader is said to read alike: each word it lets through, in the
// control itself.
TEST_F(RichEditTest, DocumentsTheReaderMatchesShowItsText) {
  // Opens the document's group and leaves it for the body to close. The final blank ends \slmult1
  // and is not text, so the body "}" gives an empty document.
  const std::string head =
      "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\\deflang1033\\deflangfe1033\\deftab720\\viewkind4"
      "{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}{\\f1\\froman\\fcharset0 Times;}"
      "{\\f2\\fnil Sym;}{\\f3\\fmodern\\fscript\\fdecor\\ftech\\fbidi X;}}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "{\\*\\generator Riched20 10.0;}\\pard\\widctlpar\\nowidctlpar\\sl-240\\slmult1 ";
  const std::vector<std::string> bodies = {
      "plain words\\par}",
      "caf\\'e9 \\'80 \\'93quoted\\'94 raw \xE9\xFC\\par}",
      "\\u8364? \\u-10179?\\u-8704? \\u252?x\\par}",
      "{\\uc0 \\u8364 zero}{\\uc2 \\u8364ab two} one\\par}",
      "\\b bold\\b0 \\i it\\i0 \\ul u\\ulnone \\strike s\\strike0 \\super 2\\nosupersub "
      "\\sub 3\\nosupersub \\plain\\par}",
      "\\f1\\fs28\\cf1\\cb2\\highlight2\\lang1031\\langfe1033\\langnp1031 styled\\f0\\par}",
      "\\ql left\\par\\qr right\\par\\qc centre\\par\\qj\\li360\\ri360\\fi-180\\sa120\\sb60 "
      "justified\\par}",
      "a\\tab b\\tab\\tab c\\par}",
      "\\{braces\\} and \\\\backslash\\par}",
      "no final break}",
      "two\\par\\par}",
      "\\par\\par blank lines first\\par}",
      "{\\*\\fldinst HYPERLINK \"x\"}{\\*\\unknown words}kept\\par}",
      "{\\b {\\i deep} group}\\par}",
      "}",
  };
  for (const std::string& body : bodies) {
    const std::string rtf = head + body;
    ASSERT_TRUE(text::ReaderMatchesControl(rtf)) << body;
    EXPECT_TRUE(ui::LoadRtf(Edit(), ui::RichBytes(rtf.begin(), rtf.end()))) << body;
    EXPECT_EQ(ui::GetPlainText(Edit()), text::PlainTextFromRtf(rtf)) << body;
  }
}

}  // namespace
