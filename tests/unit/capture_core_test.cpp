#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "capture/capture_core.h"
#include "store/settings.h"
#include "text/lines.h"
#include "text/utf.h"

namespace {

using capture::ClipKind;

// ---- "HTML Format" -----------------------------------------------------------

// A header in the layout browsers write, with offsets that are right for the
// HTML that follows.
std::string HtmlClip(const std::string& html, const std::string& sourceUrlLine) {
  // Numbers are padded to ten digits, so the header has the same length whatever the offsets are.
  // That allows two passes: the first prints zeros just to measure, the second prints the real
  // values. Without a source line the header is 13 + 22 + 20 = 55 bytes, so StartHTML becomes
  // 0000000055.
  const std::string head = "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\n";
  char numbers[128];
  // snprintf returns the length without its closing NUL, which is exactly the number of bytes that
  // stand before the source line.
  const std::size_t headerLength =
      std::snprintf(numbers, sizeof numbers, head.c_str(), std::size_t{0}, std::size_t{0}) +
      sourceUrlLine.size();
  std::snprintf(numbers, sizeof numbers, head.c_str(), headerLength, headerLength + html.size());
  return numbers + sourceUrlLine + html;
}

struct HtmlCase {
  const char* label;
  std::string data;
  std::string fragment;
  std::string url;
};

TEST(CaptureCoreHtml, FragmentAndUrlFromTheHeader) {
  // The fragment markers are expected back in the result: the parser takes everything from
  // StartHTML on and does not cut at the markers.
  const std::string body = "<html><body><!--StartFragment--><b>Hi</b><!--EndFragment--></body></html>";
  const std::string bodyWithBlanks = "\r\n  " + body + " \r\n";
  // The letter e is written as \x65 because a plain e after \x9F would be read as one more digit
  // of that escape.
  const std::string utf8Body = "<p>Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC</p>";
  // A row that builds a string with an explicit length does so to keep its NUL bytes. In the row
  // with offset 33 the two lines before SourceURL are 12 and 21 bytes long, so the fragment starts
  // at that word; its URL stays empty because no line end follows. A bare LF is enough to end a
  // URL.
  const std::vector<HtmlCase> cases = {
      {"browser copy", HtmlClip(body, "SourceURL:http://example.com/page\r\n"), body,
       "http://example.com/page"},
      {"no SourceURL", HtmlClip(body, ""), body, ""},
      {"blanks around the HTML and the URL are trimmed",
       HtmlClip(bodyWithBlanks, "SourceURL: \thttp://x.org/a b \r\n"), body, "http://x.org/a b"},
      {"UTF-8 in the fragment, offset in bytes", HtmlClip(utf8Body, ""), utf8Body, ""},
      {"padding after the text's NUL is not part of it",
       HtmlClip(body, "") + std::string("\0\0garbage", 9), body, ""},
      {"SourceURL without a carriage return after it",
       "Version:0.9\nStartHTML:0000000033\nSourceURL:http://x", "SourceURL:http://x", ""},
      {"SourceURL line ended by a bare LF stops there",
       "SourceURL:http://a.example/\nVersion:1.0\r\n", "", "http://a.example/"},
      {"a SourceURL that is empty", "SourceURL:\r\nStartHTML:x\r\n", "", ""},
  };
  for (const HtmlCase& c : cases) {
    const capture::HtmlFormatParts parts = capture::ParseHtmlFormat(c.data);
    EXPECT_EQ(parts.fragment, c.fragment) << c.label;
    EXPECT_EQ(parts.url, c.url) << c.label;
  }
}

TEST(CaptureCoreHtml, LiteralOffsetsCountFromTheFirstByte) {
  // The offset is a byte position counted from 0: "StartHTML:0000000023\r\n" is
  // 22 bytes, so 23 skips one more byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"StartHTML:0000000022\r\n<p>x</p>", "<p>x</p>"},
      {"StartHTML:0000000023\r\n<p>x</p>", "p>x</p>"},
      {"StartHTML:15  \r\n<p>x</p>", "<p>x</p>"},
  };
  for (const auto& [data, fragment] : cases) {
    EXPECT_EQ(capture::ParseHtmlFormat(data).fragment, fragment) << data;
  }
}

TEST(CaptureCoreHtml, MalformedDataGivesNoFragment) {
  // An offset is usable only if its digits stand on the same line, it lies after that line, and it
  // falls before the end of the text. With 22 bytes of header and 8 of HTML, offset 30 is the end
  // itself and gives nothing. The wrapping row holds 2^64 + 5, which must not be taken for 5. In
  // the last row offset 20 is inside the 26 bytes but past the NUL at 14, where the text ends.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"no StartHTML", "Version:0.9\r\nEndHTML:10\r\n<p>x</p>"},
      {"no digits", "StartHTML:\r\n<p>x</p>"},
      {"digits only on the next line", "StartHTML:\r\n0000000005<p>x</p>"},
      {"offset beyond the end", "StartHTML:0000000999\r\n<p>x</p>"},
      {"offset exactly at the end", "StartHTML:0000000030\r\n<p>x</p>"},
      {"offset into the header", "StartHTML:0\r\n<p>x</p>"},
      {"offset before the line that holds it", "Version:0.9\r\nStartHTML:0000000003\r\n<p>x</p>"},
      {"bytes that are not UTF-8", "StartHTML:0000000022\r\n<p>\xFF\xFE\x80x</p>"},
      {"offset too large for any integer",
       "StartHTML:99999999999999999999999999999999999999\r\n<p>x</p>"},
      {"offset wrapping 64 bits", "StartHTML:18446744073709551621\r\n<p>x</p>"},
      {"StartHTML at the very end", "<p>x</p>StartHTML"},
      {"offset beyond the NUL that ends the text", std::string("StartHTML:20\r\n\0<p>x</p>pad", 26)},
  };
  for (const auto& [label, data] : cases) {
    EXPECT_EQ(capture::ParseHtmlFormat(data).fragment, "") << label;
  }
}

// A header with every offset, as browsers write it, around the page.
std::string HtmlWithFragment(const std::string& before, const std::string& fragment,
                             const std::string& after) {
  const char* layout =
      "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\n"
      "EndFragment:%010zu\r\n";
  const std::size_t header = 105;  // the layout with its four numbers
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, layout, header,
                header + before.size() + fragment.size() + after.size(), header + before.size(),
                header + before.size() + fragment.size());
  EXPECT_EQ(std::string(numbers).size(), header);
  return numbers + before + fragment + after;
}

TEST(CaptureCoreHtml, SelectedHtmlIsWhatTheFragmentOffsetsEnclose) {
  const std::string page = HtmlWithFragment("<html><body><!--StartFragment-->", "<b>chosen</b> words",
                                            "<!--EndFragment--></body></html>");
  EXPECT_EQ(capture::SelectedHtml(page), "<b>chosen</b> words");

  // Offsets that cannot be trusted give way to the whole HTML.
  const std::string body = "<p>x<!--StartFragment:0000000001--></p>";
  const std::vector<std::pair<const char*, std::string>> fallbacks = {
      {"no fragment offsets", "StartHTML:0000000022\r\n" + body},
      {"\"StartFragment:\" only inside the page",
       "StartHTML:0000000022\r\n" + body.substr(0, 4) + "EndFragment:0000000024" + body.substr(4)},
      {"the end before the start",
       "StartHTML:0000000070\r\nStartFragment:0000000075\r\nEndFragment:0000000072\r\n" + body},
      {"the start inside the header",
       "StartHTML:0000000070\r\nStartFragment:0000000003\r\nEndFragment:0000000075\r\n" + body},
      {"the end past the text",
       "StartHTML:0000000070\r\nStartFragment:0000000070\r\nEndFragment:0000000999\r\n" + body},
  };
  for (const auto& [label, data] : fallbacks) {
    EXPECT_EQ(capture::SelectedHtml(data), capture::ParseHtmlFormat(data).fragment) << label;
    EXPECT_NE(capture::SelectedHtml(data).find("<p>x"), std::string::npos) << label;
  }
  // A fragment cut inside a character is not text: the whole HTML is taken.
  const std::string cut = HtmlWithFragment("<p>", "caf\xC3", "\xA9</p>");
  EXPECT_EQ(capture::SelectedHtml(cut), "<p>caf\xC3\xA9</p>");
  EXPECT_EQ(capture::SelectedHtml("garbage"), "");
}

// ---- Names ---------------------------------------------------------------------

TEST(CaptureCoreNames, NameIsTheFirst200Utf16Units) {
  // With 199 letters before it the emoji would need units 200 and 201, so it is dropped and the
  // name is one unit short of the limit. With 198 it ends exactly at 200. Control characters turn
  // into blanks one for one, so CR LF gives two blanks, and nothing is trimmed.
  const std::string a199(199, 'a'), a198(198, 'a');
  const std::string grin = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
  std::string e250;
  for (int i = 0; i < 250; ++i) e250 += "\xC3\xA9";  // é, one unit each
  std::string e200;
  for (int i = 0; i < 200; ++i) e200 += "\xC3\xA9";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"short text\r\nsecond line", "short text  second line"},
      {"tab\there\x01\x1F\x7F end\n", "tab here    end "},
      {std::string(200, 'x'), std::string(200, 'x')},
      {std::string(201, 'x'), std::string(200, 'x')},
      {e250, e200},
      {a199 + grin + "tail", a199},              // the pair would be cut: left out
      {a198 + grin + "tail", a198 + grin},       // the pair fits exactly
      {"  leading blanks stay", "  leading blanks stay"},
  };
  for (const auto& [input, name] : cases) {
    const std::string got = capture::NameFromText(input);
    EXPECT_EQ(got, name) << input.substr(0, 40);
    EXPECT_LE(text::Utf16Length(got), capture::kNameLength);
  }
}

TEST(CaptureCoreNames, DroppedFilesNameBlanksEveryUnitOutsidePrintableAscii) {
  const std::string grin = "\xF0\x9F\x98\x80";
  // Unlike NameFromText, this one blanks accented letters too, and it works by UTF-16 unit, so an
  // emoji leaves two blanks. The limit of 200 holds here as well: 150 letters, two blanks for the
  // line end and 48 more letters. In the last row the blank is the 200th unit and the z is cut.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\a.txt\r\nD:\\b c.doc\r\n", "C:\\a.txt  D:\\b c.doc  "},
      {"C:\\caf\xC3\xA9.txt\r\n", "C:\\caf .txt  "},
      {"C:\\" + grin + ".png\r\n", "C:\\  .png  "},
      {"tab\there ~ del\x7F!", "tab here ~ del !"},
      {std::string(150, 'p') + "\r\n" + std::string(150, 'q'),
       std::string(150, 'p') + "  " + std::string(48, 'q')},
      {std::string(199, 'p') + "\xC3\xA9z", std::string(199, 'p') + " "},
  };
  for (const auto& [list, name] : cases) {
    EXPECT_EQ(capture::DroppedFilesName(list), name) << list.substr(0, 40);
  }
}

TEST(CaptureCoreNames, ImageNameAndUrlFromName) {
  EXPECT_EQ(capture::ImageName(640, 480), "Image 640 x 480");
  EXPECT_EQ(capture::ImageName(1, 12345), "Image 1 x 12345");

  // The scheme has to stand at the very start in lower case, and the URL runs to the first space.
  // A tab does not end it, and a scheme with nothing after it is accepted as it is.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://example.com/a?b=c more words", "http://example.com/a?b=c"},
      {"https://example.com", "https://example.com"},
      {"mailto:someone@example.com please", "mailto:someone@example.com"},
      {"ftp://files.example.com/pub x", "ftp://files.example.com/pub"},
      {"http://", "http://"},
      {"see http://example.com", ""},
      {" http://example.com", ""},
      {"HTTP://example.com", ""},
      {"Https://example.com", ""},
      {"file://c/x", ""},
      {"http:/example.com", ""},
      {"http://a\tb c", "http://a\tb"},
      {"", ""},
  };
  for (const auto& [name, url] : cases) EXPECT_EQ(capture::UrlFromName(name), url) << name;
}

// ---- Capture decision ------------------------------------------------------------

TEST(CaptureCoreDecision, OwnWritesAndMainWindowCopiesAreNotCaptured) {
  // Capture being off, or a copy marked to be skipped, overrules everything else. After that a
  // copy made in the browser is taken even though the application owns the clipboard and its main
  // window is in front, both of which otherwise prevent a capture. The browser exception needs
  // both flags: with the main window behind, a showing browser changes nothing.
  struct Case {
    const char* label;
    capture::CaptureState state;
    bool capture;
  };
  // captureOn, skipNextCapture, ownerIsApplication, mainWindowForeground, browserShowing
  const std::vector<Case> cases = {
      {"another program's copy", {true, false, false, false, false}, true},
      {"capture switched off", {false, false, false, false, false}, false},
      {"after a paste-back", {true, true, false, false, false}, false},
      {"our own write while another window is in front", {true, false, true, false, false}, false},
      {"copy inside the main window", {true, false, false, true, false}, false},
      {"copy from the internal browser", {true, false, false, true, true}, true},
      {"our own write while the browser shows", {true, false, true, true, true}, true},
      {"browser showing but main window behind", {true, false, true, false, true}, false},
      {"browser copy with capture off", {false, false, false, true, true}, false},
      {"browser copy after a paste-back", {true, true, false, true, true}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(capture::ShouldCapture(c.state), c.capture) << c.label;
}

TEST(CaptureCoreDecision, DoNotRecordMarks) {
  struct Case {
    const char* label;
    capture::RecordMarks marks;
    bool doNotRecord;
  };
  // The third mark is optional, and its absence is not the same as zero: no value allows
  // recording, 0 forbids it, and any other value here leaves the decision to the two formats.
  const std::vector<Case> cases = {
      {"no marks", {false, false, std::nullopt}, false},
      {"exclude format", {true, false, std::nullopt}, true},
      {"viewer ignore format", {false, true, std::nullopt}, true},
      {"history 0", {false, false, 0u}, true},
      {"history 1", {false, false, 1u}, false},
      {"history 2", {false, false, 2u}, false},
      {"history 1 with exclude format", {true, false, 1u}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(capture::IsDoNotRecord(c.marks), c.doNotRecord) << c.label;

  using B = std::vector<std::uint8_t>;
  // The first four bytes are read with the lowest first, so 78 56 34 12 gives 0x12345678.
  // Clipboard blocks may be longer than their content, so bytes after the fourth are ignored;
  // fewer than four give no value.
  EXPECT_EQ(capture::DwordFromBytes(B{0, 0, 0, 0}), 0u);
  EXPECT_EQ(capture::DwordFromBytes(B{1, 0, 0, 0, 9, 9, 9, 9}), 1u);
  EXPECT_EQ(capture::DwordFromBytes(B{0x78, 0x56, 0x34, 0x12}), 0x12345678u);
  EXPECT_EQ(capture::DwordFromBytes(B{0, 0, 0}), std::nullopt);
  EXPECT_EQ(capture::DwordFromBytes(B{}), std::nullopt);
}

TEST(CaptureCoreDecision, ContentKindFollowsThePrecedence) {
  struct Case {
    capture::ClipboardContent content;  // richText, text, bitmap, metafile, droppedFiles
    bool ignoreDrops;
    std::optional<ClipKind> kind;
    std::optional<ClipKind> image;
  };
  const std::vector<Case> cases = {
      {{true, true, true, true, true}, false, ClipKind::Rtf, ClipKind::Bitmap},
      {{false, true, true, false, true}, false, ClipKind::Text, ClipKind::Bitmap},
      {{false, false, true, true, true}, false, ClipKind::Bitmap, ClipKind::Bitmap},
      {{false, false, false, true, true}, false, ClipKind::Metafile, ClipKind::Metafile},
      {{true, false, false, true, false}, false, ClipKind::Rtf, ClipKind::Metafile},
      {{true, false, false, false, false}, false, ClipKind::Rtf, std::nullopt},
      {{false, false, false, false, true}, false, ClipKind::DropFiles, std::nullopt},
      {{false, false, false, false, true}, true, std::nullopt, std::nullopt},
      {{false, false, false, false, false}, false, std::nullopt, std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(capture::ChooseContentKind(cases[i].content, cases[i].ignoreDrops), cases[i].kind)
        << "case " << i;
    EXPECT_EQ(capture::ChooseImageKind(cases[i].content), cases[i].image) << "case " << i;
  }

  // What is made of a copy that has none of those kinds.
  struct Other {
    bool png, jpeg, gif, html;
    std::optional<capture::OtherContent> chosen;
  };
  using O = capture::OtherContent;
  for (const Other& o : std::vector<Other>{{true, true, true, true, O::Png},
                                           {false, true, true, true, O::Jpeg},
                                           {false, false, true, true, O::Gif},
                                           {false, false, false, true, O::Html},
                                           {false, false, false, false, std::nullopt}}) {
    capture::ClipboardContent content;
    content.png = o.png;
    content.jpeg = o.jpeg;
    content.gif = o.gif;
    content.html = o.html;
    EXPECT_EQ(capture::ChooseOtherContent(content), o.chosen);
    // None of them is one of the usual kinds.
    EXPECT_EQ(capture::ChooseContentKind(content, false), std::nullopt);
  }

  struct KindFacts {
    ClipKind kind;
    const char* type;
    int code;
    bool image;
  };
  for (const KindFacts& k : std::vector<KindFacts>{{ClipKind::Rtf, "RTF", 5, false},
                                                   {ClipKind::Text, "Text", 4, false},
                                                   {ClipKind::Bitmap, "Bitmap", 6, true},
                                                   {ClipKind::Metafile, "Metafile", 6, true},
                                                   {ClipKind::DropFiles, "Drop Files", 7, false}}) {
    EXPECT_EQ(capture::TypeName(k.kind), k.type);
    EXPECT_EQ(capture::KindCode(k.kind), k.code) << k.type;
    EXPECT_EQ(capture::IsImageKind(k.kind), k.image) << k.type;
  }
}

// ---- Dropped-file blocks -----------------------------------------------------------

std::vector<std::uint8_t> DropBlock(std::uint32_t listOffset, bool wide,
                                    const std::vector<std::uint8_t>& list) {
  // Builds the 20-byte Windows DROPFILES header followed by the list. The first four bytes hold
  // the offset of the list, lowest byte first, and byte 16 starts the flag for wide characters;
  // the rest stays zero. The offset is written as given, so a test can make it point anywhere.
  std::vector<std::uint8_t> block(20, 0);
  for (int i = 0; i < 4; ++i) block[i] = static_cast<std::uint8_t>(listOffset >> (8 * i));
  block[16] = wide ? 1 : 0;
  block.insert(block.end(), list.begin(), list.end());
  return block;
}

// The first list is taken by value, so extending it does not alter the caller's copy.
std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Writes each unit low byte first, the order UTF-16 text has on the Windows clipboard.
std::vector<std::uint8_t> WideList(const std::u16string& units) {
  std::vector<std::uint8_t> bytes;
  for (char16_t u : units) {
    bytes.push_back(static_cast<std::uint8_t>(u));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return bytes;
}

TEST(CaptureCoreDropFiles, PathsAreCountedOnlyWhenTheListEndsInsideTheBlock) {
  using B = std::vector<std::uint8_t>;
  // The NULs are added one by one because a string made from a literal stops at its first NUL.
  // Each path ends with one, and a further one closes the list.
  const std::u16string two = std::u16string(u"C:\\a.txt") + u'\0' + u"C:\\b.txt" + u'\0' + u'\0';
  const B narrow = {'C', ':', '\\', 'a', 0, 'b', 0, 0};
  struct Case {
    const char* label;
    B block;
    std::optional<std::size_t> count;
  };
  // No value means the block is not to be used, which is different from a valid list of zero
  // paths. An empty wide list takes two NUL units, four bytes; with two bytes there is just one
  // unit, and no closing one follows. The list after a gap starts at 24, which is the header plus
  // four filler bytes. An offset of 0xFFFFFFFF must not wrap round when something is added to it.
  const std::vector<Case> cases = {
      {"two wide paths", DropBlock(20, true, WideList(two)), 2},
      {"8-bit paths", DropBlock(20, false, narrow), 2},
      {"one path and padding after the list",
       DropBlock(20, true, Concat(WideList(std::u16string(u"x") + u'\0' + u'\0'), B{7, 7, 7})), 1},
      {"empty list", DropBlock(20, true, {0, 0, 0, 0}), 0},
      {"empty 8-bit list", DropBlock(20, false, {0, 0}), 0},
      {"list after a gap", DropBlock(24, true, Concat(B{9, 9, 9, 9}, WideList(two))), 2},
      {"a single NUL: the reader would step past it", DropBlock(20, true, {0, 0}), std::nullopt},
      {"empty first path before others", DropBlock(20, false, {0, 'a', 0, 0}), std::nullopt},
      {"header only", B(20, 0), std::nullopt},
      {"shorter than the header", B(19, 0), std::nullopt},
      {"offset into the header", DropBlock(8, true, WideList(two)), std::nullopt},
      {"offset beyond the data", DropBlock(500, true, WideList(two)), std::nullopt},
      {"offset 0xFFFFFFFF", DropBlock(0xFFFFFFFFu, true, WideList(two)), std::nullopt},
      {"last path without the closing NUL",
       DropBlock(20, true, WideList(std::u16string(u"C:\\a.txt") + u'\0')), std::nullopt},
      {"no NUL at all", DropBlock(20, true, WideList(u"C:\\a.txt")), std::nullopt},
      {"wide list cut in the middle of a unit", DropBlock(20, true, B{'C', 0, 0, 0, 0}), std::nullopt},
      {"8-bit list without the closing NUL", DropBlock(20, false, B{'C', 0}), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(capture::DroppedFileCount(c.block), c.count) << c.label;

  // The paths come back as the raw bytes of the list, without their NULs and not converted. Each
  // wide path has 8 units and so 16 bytes, and the caller needs the wide flag to know how to read
  // them.
  const auto wide = capture::ParseDroppedFiles(DropBlock(24, true, Concat(B{9, 9, 9, 9}, WideList(two))));
  ASSERT_TRUE(wide);
  EXPECT_TRUE(wide->wide);
  EXPECT_EQ(wide->paths, (std::vector<std::string>{std::string("C\0:\0\\\0a\0.\0t\0x\0t\0", 16),
                                                    std::string("C\0:\0\\\0b\0.\0t\0x\0t\0", 16)}));
  const auto eight = capture::ParseDroppedFiles(DropBlock(20, false, narrow));
  ASSERT_TRUE(eight);
  EXPECT_FALSE(eight->wide);
  EXPECT_EQ(eight->paths, (std::vector<std::string>{"C:\\a", "b"}));
}

TEST(CaptureCoreContent, TextsPicturesAndBlanks) {
  using B = std::vector<std::uint8_t>;
  // The bytes 3D D8 00 DE are the surrogate pair D83D DE00, which becomes one four-byte UTF-8
  // character. The NUL unit after it ends the text, so the z is not part of the result.
  EXPECT_EQ(capture::TextFromUtf16Bytes(B{'a', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0, 'z', 0}),
            "a\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(capture::TextFromUtf16Bytes(B{'a', 0, 'b'}), "a");  // an odd last byte is no unit
  for (const char* blank : {"", " ", "\r\n\t \r\n"}) EXPECT_TRUE(capture::IsBlankText(blank)) << blank;
  EXPECT_FALSE(capture::IsBlankText(" x "));
  // Each side must be from 1 to 100000, both ends included, and one side out of range is enough to
  // refuse the picture.
  EXPECT_TRUE(capture::IsPictureSizeKept(100000, 1));
  EXPECT_FALSE(capture::IsPictureSizeKept(100001, 1));
  EXPECT_FALSE(capture::IsPictureSizeKept(1, 100001));
  EXPECT_FALSE(capture::IsPictureSizeKept(0, 1));
}

TEST(CaptureCoreContent, TextWithCrLfIsTheTextWithItsLineBreaksMadeCrLf) {
  // UTF-16 units, little-endian; the one pass must give what the text and
  // then text::WithCrLf give.
  const auto bytesOf = [](std::u16string units) {
    std::vector<std::uint8_t> bytes;
    for (const char16_t u : units) {
      bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return bytes;
  };
  struct Case {
    std::u16string units;
    std::string text;
  };
  const std::vector<Case> cases = {
      {u"a\r\nb", "a\r\nb"},
      {u"a\nb\rc", "a\r\nb\r\nc"},
      {u"\n\r", "\r\n\r\n"},          // LF then CR: two breaks
      {u"\r\r\n", "\r\n\r\n"},
      {u"end\r", "end\r\n"},
      {std::u16string(u"a\r\0\nb", 5), "a\r\n"},  // the LF past the NUL is not read
      {u"\xD83D\r\n\xDE00", "\xEF\xBF\xBD\r\n\xEF\xBF\xBD"},  // a break parts a pair
      {u"\xD83D\xDE00\n\xE9", "\xF0\x9F\x98\x80\r\n\xC3\xA9"},
      {u"", ""},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bytes = bytesOf(c.units);
    EXPECT_EQ(capture::TextWithCrLfFromUtf16Bytes(bytes), c.text) << c.text;
    EXPECT_EQ(capture::TextWithCrLfFromUtf16Bytes(bytes),
              text::WithCrLf(capture::TextFromUtf16Bytes(bytes)))
        << c.text;
  }
  // An odd last byte is no unit, a CR before it no CR LF.
  EXPECT_EQ(capture::TextWithCrLfFromUtf16Bytes({'a', 0, '\r', 0, '\n'}), "a\r\n");
}

// ---- Repeats and size limits ---------------------------------------------------------

TEST(CaptureCoreLimits, RepeatsOfTheLastTextAreDropped) {
  // One object serves all steps, because IsRepeat both compares and remembers: after each call the
  // value is the text just passed, repeat or not.
  capture::LastCapturedText last;
  // Each step may clear the last text first, as deleting clips does.
  struct Step {
    const char* text;
    bool clearFirst;
    bool repeat;
  };
  // Only the last text is held, so alpha counts as new again once beta has come between. Clearing
  // makes the same text new as well. The comparison is exact, so a capital letter or a blank at
  // the end is enough to differ.
  const std::vector<Step> steps = {
      {"alpha", false, false}, {"alpha", false, true},  {"beta", false, false},
      {"alpha", false, false}, {"alpha", true, false},  {"alpha", false, true},
      {"Alpha", false, false}, {"alpha ", false, false},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].clearFirst) last.Clear();
    EXPECT_EQ(last.IsRepeat(steps[i].text), steps[i].repeat) << "step " << i;
    EXPECT_EQ(last.Value(), steps[i].text) << "step " << i;
  }
  capture::LastCapturedText fresh;
  EXPECT_TRUE(fresh.IsRepeat("")) << "an empty text repeats the empty start value";
}

TEST(CaptureCoreLimits, SizeAboveTheLimitOfItsKindDrops) {
  // Only the two switches are set here; the sizes checked below, 20480 and 512000, are the ones a
  // new Settings object starts with.
  store::Settings settings;
  settings.ignoreText = true;
  settings.ignoreImage = true;
  const capture::SizeLimits both = capture::SizeLimitsFrom(settings);
  EXPECT_TRUE(both.textOn);
  EXPECT_TRUE(both.imageOn);
  EXPECT_EQ(both.textSize, 20480);
  EXPECT_EQ(both.imageSize, 512000);

  settings.ignoreText = false;
  settings.ignoreImage = false;
  const capture::SizeLimits none = capture::SizeLimitsFrom(settings);
  EXPECT_FALSE(none.textOn);
  EXPECT_FALSE(none.imageOn);

  // Each of these has one switch off but still carries a size for that kind, which lets the table
  // show that the size is ignored when its switch is off.
  capture::SizeLimits textOnly{true, 100, false, 10};
  capture::SizeLimits imageOnly{false, 100, true, 10};
  struct Case {
    capture::SizeLimits limits;
    ClipKind kind;
    std::int64_t size;
    bool drop;
  };
  // A clip of exactly the limit is kept and one byte more is dropped. Rich text and file lists
  // fall under the text limit, bitmaps and metafiles under the image limit. The bitmap of 20481
  // bytes is kept although it exceeds the text limit, which shows that the right one was applied.
  const std::vector<Case> cases = {
      {both, ClipKind::Text, 20480, false},       {both, ClipKind::Text, 20481, true},
      {both, ClipKind::Rtf, 20481, true},         {both, ClipKind::DropFiles, 20481, true},
      {both, ClipKind::Bitmap, 512000, false},    {both, ClipKind::Bitmap, 512001, true},
      {both, ClipKind::Metafile, 512001, true},   {both, ClipKind::Bitmap, 20481, false},
      {textOnly, ClipKind::Text, 101, true},      {textOnly, ClipKind::Bitmap, 1000000, false},
      {imageOnly, ClipKind::Text, 1000000, false}, {imageOnly, ClipKind::Metafile, 11, true},
      {imageOnly, ClipKind::Metafile, 10, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(capture::ExceedsSizeLimit(cases[i].limits, cases[i].kind, cases[i].size),
              cases[i].drop)
        << "case " << i;
  }
}

}  // namespace
