// The viewer's "Web Browser" page: the web toolbar `webbar` (LaunchLocal,
// back, forward, the address box cboURL, stop, refresh, tbFS), the browser
// control below it and the status bar WebStatus. It lies over the viewer's
// page area and is shown only while that tab is selected; the browser
// control is made the first time it is needed. It answers the controller's
// host (browse/web_view.h) and registers View as HTML.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "browse/web_view.h"
#include "store/settings.h"
#include "ui/window.h"

namespace ui { class CommandTable; }

namespace browse::win {

class ClipViewer;
class WebBrowserControl;

// What the page asks of the main window.
class WebPaneHost {
 public:
  virtual ~WebPaneHost() = default;
  virtual HWND MainWindow() const = 0;
  virtual void ProcessMessages() = 0;
  virtual void ShowViewerMenu(POINT screen) = 0;  // ViewerPop, over the browser too
  // The selected clip's address, blanks trimmed; empty without one.
  virtual std::string SelectedClipUrl() = 0;
  // The browser could not be made: the program goes on as without one
  // ("URLLaunch" counts as "0", Options knows).
  virtual void WebBrowserUnavailable() = 0;
};

class WebPane : public ui::Window, public WebViewHost {
 public:
  WebPane(WebPaneHost& host, ui::CommandTable& commands, ClipViewer& viewer,
          const store::Settings& settings);
  ~WebPane() override;

  // At start, once the data folder is known and whether the browser's
  // engine is installed.
  void Start(const std::string& dataFolder, bool available);
  bool Available() const { return view_ && view_->Available(); }

  // The tab change: shown on the Web Browser tab (the browser made on the
  // first showing), hidden otherwise.
  void Show(bool visible);
  bool Showing() const;
  void Place(const RECT& page);  // the viewer's page area

  // LaunchURL, and "Launch URL on Select" (keeps the viewer's tab).
  void LaunchURL(const std::string& url);
  void LaunchURLOnSelect(const std::string& url);
  bool Busy() const { return view_ && view_->Busy(); }
  // The page shown, for a copy made from it.
  std::string PageURL() const { return view_ ? view_->Location() : std::string(); }

  // How the shell opens an address; tests put a recorder here.
  std::function<void(HWND owner, const std::string& url)> shellOpen;

 protected:
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 public:
  // WebViewHost: what the controller asks of the page and the data folder.
  std::unique_ptr<WebBrowser> CreateBrowser() override;
  void BrowserUnavailable() override;
  void SelectBrowserTab() override;
  void ShowAddress(const std::string& address) override;
  void ShowHistory(const std::vector<std::string>& sorted) override;
  void ShowStatus(const std::string& text) override;
  void ShellOpen(const std::string& url) override;
  void RefuseAddress(const std::string& url) override;
  bool ProcessMessages() override;
  std::optional<std::string> ReadDataFile(const std::string& name, std::size_t maxBytes,
                                          bool& more) override;
  bool AppendDataFile(const std::string& name, const std::string& bytes) override;
  bool WriteDataFile(const std::string& name, const std::string& bytes) override;
  std::string DataFileUrl(const std::string& name) override;

 private:
  void CreateControls();
  void Layout();
  RECT BrowserArea() const;
  void OnCommand(int id, int code, HWND control);
  void ShowButtonStates();
  void mnuViewHTMLClick();
  static LRESULT CALLBACK AddressEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR id, DWORD_PTR self);

  WebPaneHost& host_;
  ui::CommandTable& commands_;
  ClipViewer& viewer_;
  const store::Settings& settings_;
  std::string dataFolder_;
  std::unique_ptr<WebView> view_;
  WebBrowserControl* control_ = nullptr;  // owned by view_
  HWND webbar_ = nullptr;    // LaunchLocal, back, forward
  HWND pageBar_ = nullptr;   // stop, refresh, full pane
  HWND cboURL_ = nullptr;
  HWND WebStatus_ = nullptr;
  std::wstring tip_;  // the tooltip text handed out last
};

}  // namespace browse::win
