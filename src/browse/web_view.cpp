/*
 * Opens addresses in an embedded browser or through the shell, and keeps the address box and
 * history in step with the pages shown. The browser is made on demand: launching, navigating and
 * ViewAsHtml go through EnsureBrowser, which also loads the history and start page, while the
 * toolbar methods do nothing until it exists. Finished navigations come back through
 * NavigateComplete, which feeds the history list that AddressChange later navigates from.
 */
#include "browse/web_view.h"

#include "browse/launch_url.h"
#include "text/utf.h"

namespace browse {
namespace {
// View as HTML waits this many passes for the blank page; a pass waits at
// most 50 ms for a message, so the wait ends after about 10 s.
constexpr int kBlankPageWaitPasses = 200;
}  // namespace

// The result refers to one of the two arguments, so it must not outlive them. Comments reading
// "see Html part" match once upper-cased and are returned whole; "price list" gives the editor's
// text.
const std::string& HtmlViewSource(const std::string& comments, const std::string& editorText) {
  if (text::UpperAscii(comments).find("HTML") != std::string::npos) return comments;
  return editorText;
}

std::string DefaultStartPage() {
  return "<!DOCTYPE html>\r\n"
         "<html><head><meta charset=\"utf-8\"><title>Stashling</title></head>\r\n"
         "<body style=\"font-family: Tahoma, sans-serif\">\r\n"
         "<h1>Welcome to Stashling</h1>\r\n"
         "<p>Thank you for using Stashling. Every copy you make is kept as a clip; "
         "a clip copied from a web page remembers its address, and Launch Clip URL on "
         "the toolbar above shows that page here.</p>\r\n"
         "<ul>\r\n"
         "<li><a href=\"https://www.sqlite.org/\">SQLite</a>, the clip store</li>\r\n"
         "<li><a href=\"https://www.pcre.org/\">PCRE2</a>, the rules' regular "
         "expressions</li>\r\n"
         "<li><a href=\"https://hunspell.github.io/\">Hunspell</a>, the spell "
         "checker</li>\r\n"
         "</ul>\r\n"
         "</body></html>\r\n";
}

WebView::WebView(WebViewHost& host, bool available, std::function<bool()> internalLaunch)
    : host_(host), available_(available), internalLaunch_(std::move(internalLaunch)) {}

WebView::~WebView() = default;

bool WebView::EnsureBrowser() {
  if (browser_) return true;
  if (!available_) return false;
  browser_ = host_.CreateBrowser();
  if (!browser_) {
    // Later calls now return at the check above, so creation is not tried again and the host is
    // told once.
    available_ = false;
    host_.BrowserUnavailable();
    return false;
  }
  LoadHistory();
  OpenStartPage();
  return true;
}

void WebView::LoadHistory() {
  bool more = false;
  const std::optional<std::string> bytes =
      host_.ReadDataFile(kHistoryFile, kMaxHistoryBytes, more);
  history_.Load(bytes.value_or(std::string()), more);
  host_.ShowHistory(history_.Sorted());
}

void WebView::OpenStartPage() {
  bool more = false;
  // Only whether it is there; a page of the user's own is kept.
  if (!host_.ReadDataFile(kStartPageFile, 0, more))
    host_.WriteDataFile(kStartPageFile, DefaultStartPage());
  browser_->Navigate(host_.DataFileUrl(kStartPageFile));
}

void WebView::LaunchURL(const std::string& url) {
  const std::optional<std::string> address = Launchable(url);
  if (!address) return;
  // The setting is asked first, so no browser is made while it chooses the shell. If the browser
  // cannot be made, the address goes on to ShellOpen.
  if (internalLaunch_() && EnsureBrowser()) {
    browser_->Navigate(*address);
    host_.SelectBrowserTab();
    return;
  }
  host_.ShellOpen(*address);
}

void WebView::LaunchURLOnSelect(const std::string& url) {
  const std::optional<std::string> address = Launchable(url);
  if (!address) return;
  if (internalLaunch_() && EnsureBrowser()) browser_->Navigate(*address);
  else host_.ShellOpen(*address);
}

void WebView::Navigate(const std::string& url) {
  if (const std::optional<std::string> address = Launchable(url)) NavigateTo(*address);
}

std::optional<std::string> WebView::Launchable(const std::string& url) {
  std::optional<std::string> address = LaunchAddress(url);
  if (!address) host_.RefuseAddress(url);
  return address;
}

// Does not check the address itself; Navigate and AddressChange do so before they call it.
void WebView::NavigateTo(const std::string& url) {
  if (EnsureBrowser()) browser_->Navigate(url);
}

bool WebView::Busy() const { return browser_ && browser_->Busy(); }

void WebView::Back() {
  if (browser_) browser_->GoBack();
}
void WebView::Forward() {
  if (browser_) browser_->GoForward();
}
void WebView::Stop() {
  if (browser_) browser_->Stop();
}
void WebView::Reload() {
  if (browser_) browser_->Refresh();
}

std::optional<std::string> WebView::AddressChange(const std::string& text) {
  if (droppedDown_) {
    droppedDown_ = false;
    // A line of the list: the history holds only web addresses.
    if (IsHistoryAddress(text)) NavigateTo(text);
    return std::nullopt;
  }
  if (text == "www.") return std::string("http://www.");
  return std::nullopt;
}

void WebView::AddressEnter(const std::string& text) {
  // What the user typed: the browser decides what it can show.
  if (!text.empty()) NavigateTo(text);
}

void WebView::StatusTextChange(const std::string& text) { host_.ShowStatus(text); }

void WebView::NavigateComplete() {
  if (!browser_) return;
  const std::string location = browser_->Location();
  host_.ShowAddress(location);
  const std::string line = history_.Record(location);
  // An empty line means there is nothing to add, so neither the file nor the shown list is
  // touched.
  if (line.empty()) return;
  host_.AppendDataFile(kHistoryFile, line);
  host_.ShowHistory(history_.Sorted());
}

bool WebView::ViewAsHtml(const std::string& comments, const std::string& editorText) {
  if (!EnsureBrowser()) return false;
  // LoadHtml replaces a loaded document, so a blank one must be complete first.
  browser_->Navigate("about:blank");
  int passes = 0;
  while (!browser_->ReadyComplete()) {
    // With the limit at 200, passes 1 to 200 each process messages and the 201st gives up. The tab
    // is not changed on any failure.
    if (++passes > kBlankPageWaitPasses || !host_.ProcessMessages()) return false;
  }
  if (!browser_->LoadHtml(HtmlViewSource(comments, editorText))) return false;
  host_.SelectBrowserTab();
  return true;
}

}  // namespace browse
