/*
 * Drives the web view controller against a fake browser and a fake host window, with no real
 * control or disk. Both fakes write to one call log in the host, so a test can compare the order
 * of browser and window calls. The fake browser raises no events: after a navigation a test calls
 * NavigateComplete itself, which is when history and address box are updated. Data files live in a
 * map, where tests plant content beforehand and read back what was written.
 */
#include "browse/web_view.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using browse::WebView;

// Records what the controller asks of the browser; NavigateComplete in the
// tests plays the control's event for the page navigated to last.
struct FakeBrowser : browse::WebBrowser {
  // Points at the host's log and is set by CreateBrowser. The navigation methods write through it
  // without a check, so a FakeBrowser made elsewhere needs it set first.
  std::vector<std::string>* calls = nullptr;
  std::string location;
  bool busy = false;
  int readyAfter = 0;  // ReadyComplete answers true from this many asks on
  // Mutable because the const ReadyComplete counts its own calls. Navigate sets it back to 0, so
  // the wait starts afresh for each page.
  mutable int readyAsks = 0;
  bool takesHtml = true;
  std::string html;

  void Navigate(const std::string& url) override {
    calls->push_back("navigate " + url);
    location = url;
    readyAsks = 0;
  }
  void GoBack() override { calls->push_back("back"); }
  void GoForward() override { calls->push_back("forward"); }
  void Stop() override { calls->push_back("stop"); }
  void Refresh() override { calls->push_back("refresh"); }
  bool Busy() const override { return busy; }
  // The count is compared before it goes up: with readyAfter 3 the first three asks answer false
  // and the fourth true.
  bool ReadyComplete() const override { return readyAsks++ >= readyAfter; }
  std::string Location() const override { return location; }
  bool LoadHtml(const std::string& text) override {
    // The text is kept even when the load is refused, so a test that wants to see that nothing was
    // loaded must check html before a refused load.
    html = text;
    return takesHtml;
  }
};

struct FakeHost : browse::WebViewHost {
  std::vector<std::string> calls;  // browser and window calls, in order
  std::map<std::string, std::string> files;
  bool canCreate = true;
  int creations = 0;
  // Borrowed: CreateBrowser hands ownership to its caller, so this is good only as long as the
  // caller keeps the browser. It stays null until one has been made.
  FakeBrowser* browser = nullptr;
  std::vector<std::string> history;  // the box's list as shown last
  std::string address, status;
  int messagePasses = 0;

  std::unique_ptr<browse::WebBrowser> CreateBrowser() override {
    // Counted before the failure check, so failed attempts show up as well.
    ++creations;
    if (!canCreate) return nullptr;
    auto made = std::make_unique<FakeBrowser>();
    made->calls = &calls;
    browser = made.get();
    return made;
  }
  void BrowserUnavailable() override { calls.push_back("unavailable"); }
  void SelectBrowserTab() override { calls.push_back("tab"); }
  void ShowAddress(const std::string& text) override { address = text; }
  void ShowHistory(const std::vector<std::string>& sorted) override { history = sorted; }
  void ShowStatus(const std::string& text) override { status = text; }
  void ShellOpen(const std::string& url) override { calls.push_back("shell " + url); }
  void RefuseAddress(const std::string& url) override { calls.push_back("refused " + url); }
  bool ProcessMessages() override {
    ++messagePasses;
    return true;
  }
  std::optional<std::string> ReadDataFile(const std::string& name, std::size_t maxBytes,
                                          bool& more) override {
    const auto found = files.find(name);
    if (found == files.end()) return std::nullopt;
    // True only when something is left beyond maxBytes; a file of exactly that size is complete.
    // For a missing file the flag is not touched.
    more = found->second.size() > maxBytes;
    return found->second.substr(0, maxBytes);
  }
  bool AppendDataFile(const std::string& name, const std::string& bytes) override {
    // Indexing the map creates a missing entry, so appending to a file that does not exist yet
    // creates it.
    files[name] += bytes;
    return true;
  }
  bool WriteDataFile(const std::string& name, const std::string& bytes) override {
    files[name] = bytes;
    return true;
  }
  std::string DataFileUrl(const std::string& name) override {
    return "file://C:\\data\\" + name;
  }

  // The calls since the browser was made and showed its start page.
  std::vector<std::string> TakeCalls() {
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
  }
};

using Calls = std::vector<std::string>;

struct Fixture {
  FakeHost host;
  bool internal = false;
  // The view is declared after the host it is given, so it is built later and destroyed earlier.
  // The callback reads the flag at the time of the call, which lets a test switch between shell
  // and browser while the view is in use.
  WebView view{host, true, [this] { return internal; }};

  // The browser shown once, so the start page is behind us.
  FakeBrowser& Browser() {
    // Only the first call makes the browser and shows the start page, but every call empties the
    // log. Check logged calls before the next Browser() or Visit(). It needs canCreate to be true,
    // as the pointer is dereferenced below.
    view.EnsureBrowser();
    host.TakeCalls();
    return *host.browser;
  }
  void Visit(const std::string& url) {
    // Goes to the browser directly, past the address check in WebView::Navigate, so tests can land
    // on locations the view itself would refuse, such as an empty one or a file URL.
    Browser().Navigate(url);
    view.NavigateComplete();
  }
};

TEST(WebViewTest, TheBrowserIsMadeOnFirstUseWithTheStartPage) {
  Fixture f;
  f.view.LaunchURL("http://example.com/");  // URLLaunch "0": the shell, no browser
  EXPECT_EQ(f.host.creations, 0);
  EXPECT_TRUE(f.view.EnsureBrowser());
  EXPECT_TRUE(f.view.EnsureBrowser());
  EXPECT_EQ(f.host.creations, 1);
  EXPECT_EQ(f.host.calls, (Calls{"shell http://example.com/",
                                 "navigate file://C:\\data\\index.html"}));
  // No index.html was planted, so the view has written the default page before navigating to it.
  EXPECT_EQ(f.host.files["index.html"], browse::DefaultStartPage());
}

TEST(WebViewTest, AStartPageOfTheUsersOwnIsKept) {
  Fixture f;
  f.host.files["index.html"] = "<p>mine</p>";
  f.view.EnsureBrowser();
  EXPECT_EQ(f.host.files["index.html"], "<p>mine</p>");
  EXPECT_EQ(f.host.calls, Calls{"navigate file://C:\\data\\index.html"});
}

// With the engine missing, creation is not even tried and nothing is announced. When creation
// fails, the host is told first and the address then goes to the shell, so the launch is not lost.
TEST(WebViewTest, LaunchGoesInsideOnlyWhenChosenAndTheBrowserCanBeMade) {
  const struct {
    bool internal, available, canCreate;
    Calls calls;
  } cases[] = {
      {false, true, true, {"shell http://a.example/"}},
      {true, true, true,
       {"navigate file://C:\\data\\index.html", "navigate http://a.example/", "tab"}},
      // Chosen, but the engine is missing or the control fails when first made.
      {true, false, true, {"shell http://a.example/"}},
      {true, true, false, {"unavailable", "shell http://a.example/"}},
  };
  for (const auto& c : cases) {
    FakeHost host;
    host.canCreate = c.canCreate;
    WebView view(host, c.available, [&] { return c.internal; });
    view.LaunchURL("http://a.example/");
    EXPECT_EQ(host.calls, c.calls) << c.internal << c.available << c.canCreate;
    // Availability is lost only once creation has been tried and has failed. The single row with
    // canCreate false also launches inside, which is what makes this formula hold.
    EXPECT_EQ(view.Available(), c.available && c.canCreate);
  }
}

TEST(WebViewTest, OnlyWebAndMailAddressesAreOpenedOrNavigatedTo) {
  for (bool internal : {false, true}) {
    Fixture f;
    f.internal = internal;
    // Made beforehand so that the start page is out of the log and the refusals are all that
    // remains.
    f.Browser();
    f.view.LaunchURL("file:///C:/Windows/system32/calc.exe");
    f.view.LaunchURLOnSelect("cmd /c del *");
    f.view.Navigate("javascript:alert(1)");
    EXPECT_EQ(f.host.TakeCalls(), (Calls{"refused file:///C:/Windows/system32/calc.exe",
                                         "refused cmd /c del *", "refused javascript:alert(1)"}));
  }
}

// Blanks and breaks around the address are cut off; inside it a quote becomes %22 and a blank %20,
// so what is handed on is one unbroken word. The last address contains "://" but is still refused,
// and reported unchanged.
TEST(WebViewTest, EveryWayOfOpeningHandsOnTheEncodedAddress) {
  const std::string address = "  http://x.example/\" --evil-flag \"y\r\n";
  const std::string opened = "http://x.example/%22%20--evil-flag%20%22y";
  for (bool internal : {false, true}) {
    Fixture f;
    f.internal = internal;
    f.Browser();
    f.view.LaunchURL(address);
    f.view.LaunchURLOnSelect(address);
    f.view.Navigate(address);
    f.view.LaunchURL("java\tscript:alert(document.domain)//://x");
    const std::string how = internal ? "navigate " : "shell ";
    // The two launch calls follow the setting, while Navigate uses the browser in either case. Of
    // the three, only LaunchURL brings the tab forward, hence the "tab" inserted right after the
    // first entry when internal.
    Calls expected{how + opened, how + opened, "navigate " + opened};
    if (internal) expected.insert(expected.begin() + 1, "tab");
    expected.push_back("refused java\tscript:alert(document.domain)//://x");
    EXPECT_EQ(f.host.TakeCalls(), expected) << internal;
  }
}

TEST(WebViewTest, LaunchOnSelectAndLaunchLocalKeepTheTab) {
  Fixture f;
  f.Browser();
  f.view.LaunchURLOnSelect("http://a.example/");
  f.view.Navigate("https://b.example/");  // LaunchLocal
  f.internal = true;
  f.view.LaunchURLOnSelect("http://c.example/");
  EXPECT_EQ(f.host.TakeCalls(), (Calls{"shell http://a.example/", "navigate https://b.example/",
                                       "navigate http://c.example/"}));
}

TEST(WebViewTest, ToolbarButtonsReachTheBrowserOnceItExists) {
  Fixture f;
  f.view.Back();  // nothing made yet: nothing to do
  EXPECT_EQ(f.host.creations, 0);
  f.Browser();
  f.view.Back();
  f.view.Forward();
  f.view.Stop();
  f.view.Reload();
  EXPECT_EQ(f.host.TakeCalls(), (Calls{"back", "forward", "stop", "refresh"}));
  EXPECT_FALSE(f.view.Busy());
  f.host.browser->busy = true;
  EXPECT_TRUE(f.view.Busy());
}

TEST(WebViewTest, AddressBoxNavigatesOnEnterOrAChoiceFromItsList) {
  Fixture f;
  f.Browser();
  // Typing never navigates; exactly "www." gains its scheme.
  for (const char* typed : {"w", "ww", "www", "http://typed.example/"})
    EXPECT_EQ(f.view.AddressChange(typed), std::nullopt) << typed;
  EXPECT_EQ(f.view.AddressChange("www."), std::string("http://www."));
  EXPECT_EQ(f.view.AddressChange("www.a"), std::nullopt);
  EXPECT_EQ(f.view.AddressChange("WWW."), std::nullopt);
  EXPECT_TRUE(f.host.TakeCalls().empty());

  f.view.AddressEnter("http://typed.example/");
  // A drop-down, then a change: navigates once; the next change is typing again.
  f.view.AddressDropDown();
  f.view.AddressChange("http://chosen.example/");
  f.view.AddressChange("http://typed-after.example/");
  EXPECT_EQ(f.host.TakeCalls(),
            (Calls{"navigate http://typed.example/", "navigate http://chosen.example/"}));
}

// The file keeps the order of visits, while the list shown is sorted. Of the six visits only the
// first to c.example adds a line: a.example is already in the loaded file, the second c.example is
// a repeat, and the rest are not web addresses. Existing lines keep their own line ends.
TEST(WebViewTest, HistoryRecordsEachWebAddressOnceInVisitOrder) {
  Fixture f;
  f.host.files["_history"] = "http://b.example/\r\nhttp://a.example/\n";
  f.Browser();
  EXPECT_EQ(f.host.history, (Calls{"http://a.example/", "http://b.example/"}));
  for (const char* url : {"http://c.example/", "http://a.example/", "http://c.example/",
                          "", "about:blank", "file://C:\\data\\index.html"})
    f.Visit(url);
  EXPECT_EQ(f.host.files["_history"],
            "http://b.example/\r\nhttp://a.example/\nhttp://c.example/\r\n");
  EXPECT_EQ(f.host.history, (Calls{"http://a.example/", "http://b.example/",
                                   "http://c.example/"}));
  EXPECT_EQ(f.host.address, "file://C:\\data\\index.html");  // the box shows every location
}

TEST(WebViewTest, AnEmptyLocationIsNeverRecorded) {
  for (const char* before : {"", "http://a.example/\r\n"}) {
    Fixture f;
    if (*before) f.host.files["_history"] = before;
    f.Visit("");
    // The count check keeps the lookup from creating the entry; a file that was never written
    // counts as empty here.
    EXPECT_EQ(f.host.files.count("_history") ? f.host.files["_history"] : "", before);
  }
}

// Without a break added first, the old last address and the new one would run together into a
// single line.
TEST(WebViewTest, ANewAddressStartsItsOwnLineAfterAnUnendedOne) {
  Fixture f;
  f.host.files["_history"] = "http://a.example/";
  f.Visit("http://b.example/");
  EXPECT_EQ(f.host.files["_history"], "http://a.example/\r\nhttp://b.example/\r\n");
}

TEST(WebViewTest, ADamagedHistoryListsOnlyItsWebAddresses) {
  Fixture f;
  std::string damaged = "http://ok.example/\r\n";
  // The length is given because the text starts with a NUL, which would otherwise end it at once:
  // 4 odd bytes, 7 letters and the CR LF make 13.
  damaged += std::string("\0\xff\xfe\x01garbage\r\n", 13);
  damaged += "javascript:alert(1)\r\nfile:///C:/x.exe\r\nhttp://\r\nhttp://a b/\r\n";
  // The scheme comes on top of the permitted length, so this address is 7 characters too long.
  damaged += "http://" + std::string(browse::kMaxAddressLength, 'x') + "\n";
  damaged += "https://second.example/\r\nhttp://ok.example/\r\n";
  f.host.files["_history"] = damaged;
  f.Browser();
  EXPECT_EQ(f.host.history, (Calls{"http://ok.example/", "https://second.example/"}));
  // A choice from the list navigates only to an address it could list.
  f.view.AddressDropDown();
  f.view.AddressChange("javascript:alert(1)");
  EXPECT_TRUE(f.host.TakeCalls().empty());
}

TEST(WebViewTest, AHugeHistoryIsReadOnlyInPartAndTakesNoMore) {
  Fixture f;
  std::string huge;
  for (int i = 0; huge.size() < 10 * 1024 * 1024; ++i)
    huge += "http://site" + std::to_string(i) + ".example/\r\n";
  f.host.files["_history"] = huge;
  f.Visit("http://new.example/");
  // The file is larger than what is read of it, and its size must not change: the new address is
  // not appended.
  EXPECT_EQ(f.host.files["_history"].size(), huge.size());
  EXPECT_FALSE(f.host.history.empty());
  EXPECT_LT(f.host.history.size(), browse::kMaxHistoryBytes / 20);
}

TEST(WebViewTest, HistoryStopsGrowingAtItsBound) {
  browse::WebHistory history;
  history.Load("", false);
  std::size_t written = 0;
  for (int i = 0;; ++i) {
    // Record returns the bytes to append, and an empty string once it takes no more; that is the
    // loop's only way out.
    const std::string line = history.Record("http://site" + std::to_string(i) + ".example/");
    if (line.empty()) break;
    written += line.size();
  }
  EXPECT_LE(written, browse::kMaxHistoryBytes);
  // The lines here are far shorter than 64 bytes, so stopping earlier than this would mean that a
  // line was refused although it still fitted.
  EXPECT_GT(written, browse::kMaxHistoryBytes - 64);
}

TEST(WebViewTest, StatusTextAndLocationReachTheBar) {
  Fixture f;
  f.view.StatusTextChange("Done");
  EXPECT_EQ(f.host.status, "Done");
  f.Visit("http://a.example/");
  EXPECT_EQ(f.host.address, "http://a.example/");
}

// The word counts in any letter case but must be unbroken: "Some Html" makes the comments the
// page, while "H T M L" leaves the editor's text.
TEST(ViewAsHtmlTest, CommentsThatMentionHtmlAreThePage) {
  const struct {
    const char* comments;
    const char* source;
  } cases[] = {
      {"<b>html</b> here", "<b>html</b> here"},
      {"Some Html", "Some Html"},
      {"HTML", "HTML"},
      {"", "editor"},
      {"just a note", "editor"},
      {"H T M L", "editor"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(browse::HtmlViewSource(c.comments, "editor"), c.source) << c.comments;
}

TEST(ViewAsHtmlTest, WaitsForTheBlankPageThenLoadsTheTextAndShowsTheTab) {
  Fixture f;
  FakeBrowser& browser = f.Browser();
  browser.readyAfter = 3;
  EXPECT_TRUE(f.view.ViewAsHtml("no mention", "<p>clip</p>"));
  EXPECT_EQ(browser.html, "<p>clip</p>");
  // Navigating to the blank page resets the count of asks. Three asks then answer false, each
  // followed by one pass of the message loop, and the fourth ends the wait.
  EXPECT_EQ(f.host.messagePasses, 3);
  EXPECT_EQ(f.host.TakeCalls(), (Calls{"navigate about:blank", "tab"}));
}

TEST(ViewAsHtmlTest, StopsWhenThePageNeverLoadsOrTheDocumentRefuses) {
  Fixture f;
  FakeBrowser& browser = f.Browser();
  // So many asks that the page is never ready in practice; the view has to give up by itself,
  // without loading the text or showing the tab.
  browser.readyAfter = 1 << 30;
  EXPECT_FALSE(f.view.ViewAsHtml("", "<p>clip</p>"));
  EXPECT_TRUE(browser.html.empty());
  browser.readyAfter = 0;
  browser.takesHtml = false;
  EXPECT_FALSE(f.view.ViewAsHtml("", "<p>clip</p>"));
  // Two navigations and no "tab": neither failure may bring an empty page to the front.
  EXPECT_EQ(f.host.TakeCalls(), (Calls{"navigate about:blank", "navigate about:blank"}));
}

TEST(ViewAsHtmlTest, WithoutABrowserNothingHappens) {
  FakeHost host;
  host.canCreate = false;
  WebView view(host, true, [] { return true; });
  EXPECT_FALSE(view.ViewAsHtml("", "<p>clip</p>"));
  EXPECT_EQ(host.calls, Calls{"unavailable"});
  EXPECT_FALSE(view.ViewAsHtml("", "<p>clip</p>"));
  // The failure is remembered: the second request returns false without another attempt to create
  // the browser.
  EXPECT_EQ(host.creations, 1);
}

}  // namespace
