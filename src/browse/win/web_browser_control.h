// The system's web browser control, hosted in a window of ours through a
// minimal OLE container (client site, in-place site and frame, ambient
// properties, the browser's events). Pages are shown with scripts, Java,
// ActiveX controls and file downloads switched off: what it shows may be a
// page another program put on the clipboard.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "browse/web_view.h"

namespace browse::win {

// The browser's events, on the GUI thread.
struct WebBrowserEvents {
  std::function<void(const std::string&)> statusTextChange;
  std::function<void()> navigateComplete;  // of the top-level page
  std::function<void(POINT screen)> contextMenu;
};

// The control as a WebBrowser, shown in `parent` (which it never owns).
class WebBrowserControl : public WebBrowser {
 public:
  // Null when the control or its engine cannot be made.
  static std::unique_ptr<WebBrowserControl> Create(HWND parent, const RECT& area,
                                                   WebBrowserEvents events);
  ~WebBrowserControl() override;

  // The control's window follows the area (client coordinates of parent).
  virtual void Place(const RECT& area) = 0;

 protected:
  WebBrowserControl() = default;
};

// Whether the control and its HTML engine are installed and load, without
// making either: the control itself is made on first use of its tab.
bool WebBrowserInstalled();

}  // namespace browse::win
