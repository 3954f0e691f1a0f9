/*
 * Checks how a captured clip gets the web address it came from. A window's title and program file
 * tell which browser it is; the address then comes from a quoted DDE reply or, for a further
 * browser, from the texts of its child windows. The last tests put the sources together: the
 * page's own address, the tracked browser address and that of the internal browser, in an order
 * that depends on the window. Addresses that are too long or hold control characters count as
 * missing at each of these stages.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "capture/browser_url.h"
#include "text/utf.h"

namespace {

using capture::BrowserMarks;
using capture::ListedWindow;

// The first mark is the title text for Internet Explorer, the second that of the further browser.
const BrowserMarks kMarks{"Microsoft Internet Explorer", "Fireweasel"};

// Wraps a path in the callable that the recognition functions expect. The path is captured by
// value, so the result stays usable after the argument is gone.
capture::ExeNameSource Exe(std::string path) {
  return [path] { return path; };
}

TEST(BrowserUrlReply, AddressBetweenTheFirstTwoQuotes) {
  // Text before the first quote is skipped, and the address runs to the second. A reply without
  // quotes is taken whole, and one with a single quote runs to its end.
  const struct {
    const char* reply;
    const char* address;
  } cases[] = {
      {R"("http://example.test/page","Example Page")", "http://example.test/page"},
      {R"("http://a.test/","Title","0")", "http://a.test/"},
      // A title with quotes of its own does not matter; the address ends at its quote.
      {R"("http://a.test/q","Say "hi"")", "http://a.test/q"},
      {"http://no.quotes.test/", "http://no.quotes.test/"},
      {"", ""},
      {R"("")", ""},
      {R"(junk "http://b.test/" more)", "http://b.test/"},
      // No closing quote: to the end.
      {R"("http://cut.test/)", "http://cut.test/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(capture::AddressFromWindowInfo(c.reply), c.address) << c.reply;
}

TEST(BrowserUrlReply, OnlyPrintableAddressesOfAtMost2048CharactersAreKept) {
  const std::string longest = "http://a.test/" + std::string(2048 - 14, 'a');
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  // Length counts in UTF-16 units: 2046 characters and an emoji make 2048 and pass, though they
  // take 2050 bytes, while 2047 and an emoji make 2049. An empty address is storable, so a reply
  // with an empty address gives an empty string and not nullopt.
  const struct {
    std::string url;
    bool storable;
  } cases[] = {
      {"http://example.test/page", true},
      {"", true},
      {"http://a.test/with blank", true},
      {"http://\xCE\xB1.test/", true},
      {longest, true},
      {longest + "a", false},
      {longest.substr(0, 2046) + emoji, true},
      {longest.substr(0, 2047) + emoji, false},
      {std::string(3000, 'a'), false},
      {"http://\a\x1b[2J\b\b\x7f\r\nC:\\evil", false},
      {"http://a.test/\t", false},
      {std::string("http://a.test/\0b", 16), false},
      {"http://a.test/\xC2\x9B", false},  // CSI, a C1 control
      {"http://a.test/\xFF", false},       // no UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.substr(0, 40));
    EXPECT_EQ(capture::IsStorableBrowserUrl(c.url), c.storable);
    // None of the addresses contains a quote, so the reply yields each one whole, and both
    // functions have to agree on it.
    const std::optional<std::string> address =
        capture::StorableAddressFromWindowInfo("\"" + c.url + "\",\"Title\"");
    EXPECT_EQ(address.has_value(), c.storable);
    if (address) {
      EXPECT_EQ(*address, c.url);
    }
  }
}

TEST(BrowserUrlRecognition, ServiceFromTitleAndProgram) {
  // The rows fix an order: the Internet Explorer mark in the title, then Opera's program file,
  // then Netscape in the title. Opera is known by the whole file name in any case, so neither
  // "opera.exe.bak" nor a folder called "opera.exe" counts.
  const struct {
    const char* title;
    const char* exe;
    const char* service;
  } cases[] = {
      {"Home - Microsoft Internet Explorer", "C:\\x\\iexplore.exe", "Iexplore"},
      // The mark wins over the program file.
      {"Microsoft Internet Explorer", "C:\\Opera\\opera.exe", "Iexplore"},
      {"Page - Netscape", "C:\\n\\netscp.exe", "Netscape"},
      {"Page - Netscape", "C:\\Opera\\OPERA.EXE", "Opera"},
      {"Any title", "C:\\Program Files\\Opera\\opera.exe", "Opera"},
      {"Any title", "opera.exe", "Opera"},
      // Case-sensitive marks; a similar program name is not Opera.
      {"page - netscape", "", ""},
      {"microsoft internet explorer", "", ""},
      {"Any title", "C:\\x\\opera.exe.bak", ""},
      {"Any title", "C:\\opera.exe\\other.exe", ""},
      {"Notepad", "C:\\windows\\notepad.exe", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(capture::DdeServiceFor(c.title, Exe(c.exe), kMarks), c.service) << c.title;
  // An empty mark matches no title.
  EXPECT_EQ(capture::DdeServiceFor("Anything", Exe(""), BrowserMarks{"", ""}), "");
  EXPECT_TRUE(capture::IsAltBrowser("Page - Fireweasel", kMarks));
  EXPECT_FALSE(capture::IsAltBrowser("Page - fireweasel", kMarks));
  // A plain search finds an empty string in every title, so an empty mark has to be ruled out
  // before searching.
  EXPECT_FALSE(capture::IsAltBrowser("Page", BrowserMarks{"x", ""}));
}

TEST(BrowserUrlRecognition, IETitleMarkFallsBackWhenBlank) {
  // A missing setting and one of blanks alone both give the built-in mark.
  EXPECT_EQ(capture::IETitleMarkFrom(std::nullopt), "Microsoft Internet Explorer");
  EXPECT_EQ(capture::IETitleMarkFrom(std::string("  ")), "Microsoft Internet Explorer");
  EXPECT_EQ(capture::IETitleMarkFrom(std::string("Wine Internet Explorer")),
            "Wine Internet Explorer");
  EXPECT_EQ(capture::ExeFileNameUpper("C:\\Program Files\\Opera\\opera.exe"), "OPERA.EXE");
}

// ---- The further browser's address bar ---------------------------------------

ListedWindow Parent(const std::string& text) { return {true, 1, "Frame", text}; }
// The first field tells a parent (true) from a child (false). The list is flat, and children
// belong to the parent listed before them.
ListedWindow Child(const std::string& text) { return {false, 2, "Edit", text}; }

TEST(BrowserUrlAltWalk, AddressFromTheChildrenOfTheTitledWindow) {
  const std::string title = "Page - Fireweasel";
  // The walk looks for a parent with exactly the given title and reads the children after it until
  // one holds an address, which runs from its scheme to the end of the text. Reaching another
  // parent after reading a child ends the walk, so a second window of the same title is not tried.
  // When nothing usable is found, the current address handed in is the result.
  const struct {
    const char* label;
    std::vector<ListedWindow> windows;
    const char* result;
  } cases[] = {
      {"first child with an address",
       {Parent("Other"), Child("http://other.test/"), Parent(title), Child("Back"),
        Child("Go to http://a.test/x"), Child("http://b.test/")},
       "http://a.test/x"},
      {"schemes in order: http before https in the same text",
       {Parent(title), Child("https://s.test/ then http://h.test/")}, "http://h.test/"},
      {"ftp and file", {Parent(title), Child("file:///c:/x.html")}, "file:///c:/x.html"},
      {"no address keeps the current one", {Parent(title), Child("Back"), Child("Home")},
       "http://current.test/"},
      {"title must match exactly", {Parent(title + " "), Child("http://a.test/")},
       "http://current.test/"},
      {"stops at the next parent once a child was read",
       {Parent(title), Child("Back"), Parent(title), Child("http://late.test/")},
       "http://current.test/"},
      {"a parent without read children does not stop the search",
       {Parent("Other"), Parent(title), Child("http://a.test/")}, "http://a.test/"},
      {"two dots are dropped", {Parent(title), Child("http://long.test/abc..")},
       "http://long.test/abc"},
      {"three dots keep one", {Parent(title), Child("http://long.test/abc...")},
       "http://long.test/abc."},
      {"an address bar of control characters keeps the current one",
       {Parent(title), Child("http://\x1b[2J\x07")}, "http://current.test/"},
      {"an address beyond 2048 characters keeps the current one",
       {Parent(title), Child("http://long.test/" + std::string(2100, 'x'))},
       "http://current.test/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(capture::ReadAltBrowserURL(c.windows, title, "http://current.test/"), c.result)
        << c.label;
}

TEST(BrowserUrlAltWalk, MyIE2TakesTheLastAddress) {
  const std::string title = "MyIE2 - Page";
  // For this browser later finds replace earlier ones: the third child wins over the first, and
  // within its text the file address wins over the https one before it. The walk still ends at the
  // next parent, so the last child is not read.
  const std::vector<ListedWindow> windows = {
      Parent(title), Child("http://first.test/"), Child("Search"),
      Child("https://s.test/ and file:///last"), Parent("Other"), Child("http://other.test/")};
  EXPECT_EQ(capture::ReadAltBrowserURL(windows, title, ""), "file:///last");
}

TEST(BrowserUrlAltWalk, TwoDotRuleAppliesToTheKeptAddressToo) {
  // With no windows listed, only the trimming of two final dots acts on the address handed in. A
  // text of just two dots stays, since trimming would leave nothing; "a.." is the shortest that is
  // cut.
  EXPECT_EQ(capture::ReadAltBrowserURL({}, "t", "http://kept.test/.."), "http://kept.test/");
  EXPECT_EQ(capture::ReadAltBrowserURL({}, "t", ".."), "..");
  EXPECT_EQ(capture::ReadAltBrowserURL({}, "t", "a.."), "a");
}

TEST(BrowserUrlAltWalk, TitlesBeyond254CharactersAreNeverMatched) {
  for (std::size_t length : {253u, 254u, 255u, 300u}) {
    // " - Fireweasel" has 13 characters, so the title has exactly the length under test.
    const std::string title = std::string(length - 13, 'x') + " - Fireweasel";
    const std::string listed = capture::ListedText(title, nullptr);
    EXPECT_EQ(text::Utf16Length(listed), std::min<std::size_t>(length, 254)) << length;
    const std::vector<ListedWindow> windows = {Parent(listed), Child("http://a.test/")};
    // A listed text is cut to 254 characters but compared with the full title. At 254 they are
    // equal; at 255 the cut one is a character short, no parent matches and the empty current
    // address comes back.
    EXPECT_EQ(capture::ReadAltBrowserURL(windows, title, "") == "http://a.test/", length <= 254)
        << length;
  }
}

TEST(BrowserUrlAltWalk, ListedTextAsksTheWindowOnlyWhenItsTextIsEmpty) {
  // Counts the calls, so the test can show that a stored text spares the query and an empty one
  // costs exactly one.
  int asked = 0;
  auto ask = [&asked] {
    ++asked;
    return std::string("http://edit.test/");
  };
  EXPECT_EQ(capture::ListedText("Stored", ask), "Stored");
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(capture::ListedText("", ask), "http://edit.test/");
  EXPECT_EQ(asked, 1);
  // A cut never leaves half a surrogate pair.
  const std::string emoji = "\xF0\x9F\x98\x80";
  // 253 letters and the two units of the emoji make 255. A cut at 254 would fall inside the pair,
  // so the whole emoji goes and 253 letters remain.
  const std::string listed = capture::ListedText(std::string(253, 'a') + emoji, nullptr);
  EXPECT_EQ(listed, std::string(253, 'a'));
}

// ---- The address a capture takes -------------------------------------------------

TEST(BrowserUrlCapture, PageAddressOrTrackedBrowserAddress) {
  const std::string tracked = "http://tracked.test/";
  // The page's own address comes first, except in Netscape and Opera, where the tracked one
  // replaces it. Internet Explorer and the further browser use the tracked one only to fill a gap.
  const struct {
    const char* label;
    const char* htmlUrl;
    const char* title;
    const char* exe;
    bool internalShowing;
    const char* url;
  } cases[] = {
      {"page's own address", "http://html.test/", "Editor", "", false, "http://html.test/"},
      {"IE with no page address", "", "x - Microsoft Internet Explorer", "", false,
       "http://tracked.test/"},
      {"IE keeps the page's own", "http://html.test/", "x - Microsoft Internet Explorer", "",
       false, "http://html.test/"},
      {"Netscape always takes the tracked one", "http://html.test/", "x - Netscape", "", false,
       "http://tracked.test/"},
      {"Opera always takes the tracked one", "http://html.test/", "Page", "C:\\o\\Opera.exe",
       false, "http://tracked.test/"},
      {"further browser with no page address", "", "x - Fireweasel", "", false,
       "http://tracked.test/"},
      {"further browser keeps the page's own", "http://html.test/", "x - Fireweasel", "", false,
       "http://html.test/"},
      {"other windows get none", "", "Notepad", "notepad.exe", false, ""},
      {"internal browser", "", "Stashling", "", true, "http://inner.test/"},
      {"internal browser after the page's own", "http://html.test/", "Stashling", "", true,
       "http://html.test/"},
  };
  for (const auto& c : cases) {
    // The internal browser's address is handed in for every row, so the row for other windows also
    // shows that it is ignored unless that browser is showing.
    const capture::UrlSources sources{c.htmlUrl, c.title, tracked, c.internalShowing,
                                      "http://inner.test/"};
    EXPECT_EQ(capture::ChooseCaptureUrl(sources, Exe(c.exe), kMarks), c.url) << c.label;
  }
}

TEST(BrowserUrlCapture, AnAddressThatMayNotBeKeptCountsAsNone) {
  const std::string garbage = "http://x.test/\r\n\x1b]0;evil\x07";
  const std::string tooLong = "http://x.test/" + std::string(2100, 'x');
  // An unusable address is treated as empty, so the usual order goes on to the next source.
  // Internet Explorer has a tracked address to fall back on; the editor window is no browser and
  // ends up with none.
  const struct {
    const char* label;
    std::string htmlUrl, title, tracked, inner;
    const char* url;
  } cases[] = {
      {"a page address of control characters: IE's tracked one stands in", garbage,
       "x - Microsoft Internet Explorer", "http://tracked.test/", "", "http://tracked.test/"},
      {"a page address too long for any browser", tooLong, "Editor", "", "", ""},
      {"a tracked address of garbage", "", "x - Netscape", garbage, "", ""},
      {"an internal browser's page of garbage", "", "Stashling", "", garbage, ""},
  };
  for (const auto& c : cases) {
    // The internal browser counts as showing only in the row that gives it an address.
    const capture::UrlSources sources{c.htmlUrl, c.title, c.tracked, !c.inner.empty(), c.inner};
    EXPECT_EQ(capture::ChooseCaptureUrl(sources, Exe(""), kMarks), c.url) << c.label;
  }
}

}  // namespace
