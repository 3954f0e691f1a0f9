// The embedded web browser's behaviour, apart from the control: where an
// address is opened (the browser or the shell), the address box, the
// history and the start page, and showing a clip's text as a page. The
// control sits behind WebBrowser and the window around it behind
// WebViewHost, so tests drive all of it with fakes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browse/web_history.h"

namespace browse {

inline constexpr const char* kStartPageFile = "index.html";

// The browser control, as the program uses it. Back, forward, stop and
// refresh report nothing: their errors (no previous page) are ignored.
class WebBrowser {
 public:
  virtual ~WebBrowser() = default;
  virtual void Navigate(const std::string& url) = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void Stop() = 0;
  virtual void Refresh() = 0;
  virtual bool Busy() const = 0;           // loading a page
  virtual bool ReadyComplete() const = 0;  // the document is loaded
  virtual std::string Location() const = 0;  // empty when it cannot be read
  // Replaces the loaded document by the HTML text (a page another program
  // wrote: no scripts, plug-ins or downloads). False when the document does
  // not take it.
  virtual bool LoadHtml(const std::string& html) = 0;
};

// What the controller asks of the window and the platform.
class WebViewHost {
 public:
  virtual ~WebViewHost() = default;
  // The browser control, made on first use; null when it cannot be made.
  virtual std::unique_ptr<WebBrowser> CreateBrowser() = 0;
  // The browser could not be made after all: two tabs, URLLaunch "0".
  virtual void BrowserUnavailable() = 0;
  virtual void SelectBrowserTab() = 0;  // the "Web Browser" tab, with the tab change
  virtual void ShowAddress(const std::string& address) = 0;  // cboURL's text
  virtual void ShowHistory(const std::vector<std::string>& sorted) = 0;  // cboURL's list
  virtual void ShowStatus(const std::string& text) = 0;                  // WebStatus
  virtual void ShellOpen(const std::string& url) = 0;  // the shell's "open"
  virtual void RefuseAddress(const std::string& url) = 0;  // not a web or mail address
  // One pass over pending messages while waiting for the browser; false
  // when the wait must end (the program is closing).
  virtual bool ProcessMessages() = 0;
  // Files of the data folder. ReadDataFile reads at most maxBytes;
  // `more` tells whether the file holds more.
  virtual std::optional<std::string> ReadDataFile(const std::string& name, std::size_t maxBytes,
                                                  bool& more) = 0;
  virtual bool AppendDataFile(const std::string& name, const std::string& bytes) = 0;
  virtual bool WriteDataFile(const std::string& name, const std::string& bytes) = 0;
  // "file://" + the data folder + "\" + name.
  virtual std::string DataFileUrl(const std::string& name) = 0;
};

// View as HTML takes the comments when they mention "HTML" (any case),
// else the editor's plain text.
const std::string& HtmlViewSource(const std::string& comments, const std::string& editorText);

// The start page written when the data folder has none.
std::string DefaultStartPage();

class WebView {
 public:
  // `available`: the browser's engine was found at start. `internalLaunch`
  // reads the setting "URLLaunch" as it is now ("1" → true).
  WebView(WebViewHost& host, bool available, std::function<bool()> internalLaunch);
  ~WebView();

  bool Available() const { return available_; }
  bool Created() const { return browser_ != nullptr; }
  // Makes the browser on first use, loads the history and the start page.
  // False when there is none (Available() is false from then on).
  bool EnsureBrowser();

  // The one way the program opens an address: in the browser with its tab
  // selected when "URLLaunch" chose it, else through the shell.
  void LaunchURL(const std::string& url);
  // "Launch URL on Select": the same, but the viewer keeps its tab.
  void LaunchURLOnSelect(const std::string& url);
  // Shows a clip's address in the browser without changing the tab. Only
  // web and mail addresses: the address came from another program.
  void Navigate(const std::string& url);
  // The browser is loading a page: clicks in the clip list wait.
  bool Busy() const;
  // The address of the page shown; empty without a browser.
  std::string Location() const { return browser_ ? browser_->Location() : std::string(); }

  // The web toolbar.
  void Back();
  void Forward();
  void Stop();
  void Reload();

  // The address box: a drop-down is remembered and the next change of the
  // text navigates to it; typed text navigates only on Enter. The returned
  // text replaces the box's text (caret at its end).
  void AddressDropDown() { droppedDown_ = true; }
  std::optional<std::string> AddressChange(const std::string& text);
  void AddressEnter(const std::string& text);

  // Browser events.
  void StatusTextChange(const std::string& text);
  void NavigateComplete();

  // View as HTML. False when the browser is missing, did not load the blank
  // page in time, or its document did not take the text.
  bool ViewAsHtml(const std::string& comments, const std::string& editorText);

 private:
  // The address in the form it is opened in (see LaunchAddress); nothing,
  // and the host says so, when it is no web or mail address.
  std::optional<std::string> Launchable(const std::string& url);
  void NavigateTo(const std::string& url);
  void LoadHistory();
  void OpenStartPage();

  WebViewHost& host_;
  bool available_;
  std::function<bool()> internalLaunch_;
  std::unique_ptr<WebBrowser> browser_;
  WebHistory history_;
  bool droppedDown_ = false;
};

}  // namespace browse
