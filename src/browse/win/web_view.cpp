#include "browse/win/web_view.h"

#include <windows.h>
#include <exdisp.h>

#include <shellapi.h>

#include "browse/launch_url.h"
#include "text/win/wide.h"
#include "ui/com.h"
#include "ui/dialogs.h"

namespace browse {
namespace {
// The HTML document class of the browser's engine (mshtml "htmlfile").
constexpr CLSID kHtmlDocument = {0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};
}  // namespace

bool WebBrowserAvailable() {
  ui::ComPtr<IWebBrowser2> browser;
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                              reinterpret_cast<void**>(browser.Put()))))
    return false;
  // The control itself loads without its HTML engine; a document needs it.
  ui::ComPtr<IUnknown> document;
  return SUCCEEDED(CoCreateInstance(kHtmlDocument, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IUnknown, reinterpret_cast<void**>(document.Put())));
}

void LaunchURL(HWND owner, const std::string& url) {
  if (!IsSafeToLaunch(url)) {
    ui::ShowMessage(owner, "This address cannot be opened: " + url, "Stashling",
                    MB_OK | MB_ICONWARNING);
    return;
  }
  ShellExecuteW(owner, L"open", Widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace browse
