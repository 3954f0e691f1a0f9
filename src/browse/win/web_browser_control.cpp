/*
 * Runs the system's browser control inside a plain window by answering the OLE and event calls a
 * container must answer. Create builds a Control, whose Init makes the browser object, gives it a
 * Site and activates it in place. Control passes navigation, placement and page text to the
 * browser, while the browser asks Site for its window, area and permissions and reports events,
 * which Site turns into the WebBrowserEvents callbacks. Browser and Site refer to each other, so
 * Control's destructor takes the links apart in order.
 */
#include "browse/win/web_browser_control.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmdid.h>
#include <mshtmhst.h>
#include <ocidl.h>
#include <oleidl.h>

#include <cstring>

#include "text/win/wide.h"
#include "ui/com.h"

namespace browse::win {
namespace {

// The HTML document class of the browser's engine (mshtml "htmlfile").
constexpr CLSID kHtmlDocument = {0x25336920, 0x03F9, 0x11CF,
                                 {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};

// What a page may do here: show its pictures, video and sounds. No scripts,
// Java, ActiveX controls (neither downloaded nor run), behaviours or
// client pull, and no error boxes. Every page gets this, not only clip
// HTML: an address from a clip came from another program too.
constexpr long kDownloadControl = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS |
                                  DLCTL_NO_SCRIPTS | DLCTL_NO_JAVA | DLCTL_NO_DLACTIVEXCTLS |
                                  DLCTL_NO_RUNACTIVEXCTLS | DLCTL_NO_BEHAVIORS |
                                  DLCTL_NO_CLIENTPULL | DLCTL_SILENT;

// Asked by the control whether it may show dialogs (script errors and the like).
constexpr DISPID kAmbientSilent = -5502;

// Owns one BSTR and frees it once; copying is deleted because two owners would free the same
// string twice. SysFreeString accepts null, so an empty Bstr needs no special case.
class Bstr {
 public:
  explicit Bstr(const std::string& utf8) : s_(SysAllocString(Widen(utf8).c_str())) {}
  Bstr() = default;
  ~Bstr() { SysFreeString(s_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR Get() const { return s_; }
  // For calls that return a BSTR through a pointer. The old string is not freed here, so use it
  // only on an empty Bstr, as Location does.
  BSTR* Put() { return &s_; }

 private:
  BSTR s_ = nullptr;
};

// Gives the place to write an event's Cancel flag, or null when the argument is missing or not a
// by-reference Boolean. DISPPARAMS holds arguments last first: with (ppDisp, Cancel), Cancel is
// index 0 and ppDisp index 1.
VARIANT_BOOL* CancelArgument(const DISPPARAMS* params, UINT index) {
  if (!params || index >= params->cArgs) return nullptr;
  const VARIANT& arg = params->rgvarg[index];
  return arg.vt == (VT_BYREF | VT_BOOL) ? arg.pboolVal : nullptr;
}

// The container: client site, in-place site and frame, and one IDispatch
// for the ambient properties and the browser's events. Reference counted;
// the control detaches it before letting go.
class Site final : public IOleClientSite,
                   public IOleInPlaceSite,
                   public IOleInPlaceFrame,
                   public IDocHostUIHandler,
                   public IDispatch {
 public:
  Site(HWND window, const RECT& area, WebBrowserEvents events)
      : window_(window), area_(area), events_(std::move(events)) {}

  void SetArea(const RECT& area) { area_ = area; }
  void SetBrowser(IUnknown* identity) { browser_ = identity; }
  // The browser may still hold references to this object after Control is gone. With the callbacks
  // emptied no late event reaches the owner, since each callback is tested before it is called.
  void Detach() {
    events_ = {};
    browser_ = nullptr;
  }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Each branch casts to a particular base, since every interface has its own subobject within
    // Site. IUnknown always comes from the IOleClientSite base, as COM compares that pointer to
    // tell objects apart.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite)
      *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
      *out = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
      *out = static_cast<IOleInPlaceFrame*>(this);
    else if (iid == __uuidof(IDocHostUIHandler))
      *out = static_cast<IDocHostUIHandler*>(this);
    else if (iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2)
      *out = static_cast<IDispatch*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  // The count starts at 1 for Control's own reference. The result is copied first because refs_ no
  // longer exists after the delete.
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetContainer(IOleContainer** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow
  STDMETHODIMP GetWindow(HWND* out) override {
    if (!out) return E_POINTER;
    *out = window_;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  // Called while DoVerb activates the control in place. The frame pointer carries a reference of
  // its own for the caller to release. A null document says that there is no document window apart
  // from the frame, and equal position and clip rectangles leave the whole area visible.
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                LPRECT position, LPRECT clip,
                                LPOLEINPLACEFRAMEINFO info) override {
    if (!frame || !document || !position || !clip || !info) return E_POINTER;
    *frame = this;
    AddRef();
    *document = nullptr;
    *position = area_;
    *clip = area_;
    info->fMDIApp = FALSE;
    info->hwndFrame = GetAncestor(window_, GA_ROOT);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return S_OK; }
  STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow and IOleInPlaceFrame: no menus, borders or
  // accelerators of the object's own.
  STDMETHODIMP GetBorder(LPRECT) override { return E_NOTIMPL; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDocHostUIHandler: the viewer's context menu in place of the
  // browser's; nothing else of the page's user interface changes.
  STDMETHODIMP ShowContextMenu(DWORD, POINT* at, IUnknown*, IDispatch*) override {
    // S_OK tells the browser that the host has shown a menu, which keeps its own from opening,
    // even when no callback is set.
    if (at && events_.contextMenu) events_.contextMenu(*at);
    return S_OK;
  }
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override {
    if (!info) return E_POINTER;
    info->dwFlags = DOCHOSTUIFLAG_DISABLE_HELP_MENU;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
  }
  STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                      IOleInPlaceUIWindow*) override {
    return S_OK;
  }
  STDMETHODIMP HideUI() override { return S_OK; }
  STDMETHODIMP UpdateUI() override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
  STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD) override {
    if (key) *key = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget** target) override {
    if (target) *target = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetExternal(IDispatch** external) override {
    if (external) *external = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override {
    if (out) *out = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** out) override {
    if (out) *out = nullptr;
    return S_FALSE;
  }

  // IDispatch: the ambient properties asked by the control and its
  // document, and the events of DWebBrowserEvents2.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  // The browser calls this for two purposes, told apart by id: it reads ambient properties through
  // result and reports events through params. An unknown id gets DISP_E_MEMBERNOTFOUND, which for
  // an ambient property makes the control fall back to its own default.
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO*, UINT*) override {
    switch (id) {
      case DISPID_AMBIENT_DLCONTROL:
        if (!result) return E_POINTER;
        VariantInit(result);
        result->vt = VT_I4;
        result->lVal = kDownloadControl;
        return S_OK;
      case kAmbientSilent:
        if (!result) return E_POINTER;
        VariantInit(result);
        result->vt = VT_BOOL;
        result->boolVal = VARIANT_TRUE;
        return S_OK;
      case DISPID_STATUSTEXTCHANGE:
        if (params && params->cArgs >= 1 && params->rgvarg[0].vt == VT_BSTR &&
            events_.statusTextChange) {
          const BSTR text = params->rgvarg[0].bstrVal;
          events_.statusTextChange(Narrow(text ? text : L""));
        }
        return S_OK;
      case DISPID_NAVIGATECOMPLETE2:
        // NavigateComplete2 passes (pDisp, URL), so the sender is rgvarg[1]. Frames raise it too:
        // without IsTopLevel a page with three frames could report four completions.
        if (params && params->cArgs >= 2 && IsTopLevel(params->rgvarg[1]) &&
            events_.navigateComplete)
          events_.navigateComplete();
        return S_OK;
      case DISPID_FILEDOWNLOAD: {
        // FileDownload(ActiveDocument, Cancel): a file that is not a page
        // the control shows is never saved.
        const bool page = params && params->cArgs >= 2 && params->rgvarg[1].vt == VT_BOOL &&
                          params->rgvarg[1].boolVal != VARIANT_FALSE;
        // page is true only for a VT_BOOL that holds true in the ActiveDocument argument; a
        // missing or differently typed one counts as a download and is cancelled.
        if (VARIANT_BOOL* cancel = CancelArgument(params, 0); cancel && !page)
          *cancel = VARIANT_TRUE;
        return S_OK;
      }
      case DISPID_NEWWINDOW2:  // (ppDisp, Cancel)
      // Cancel is the last of two arguments in NEWWINDOW2, index 0, and the second of five in
      // NEWWINDOW3, index 5 - 2 = 3. With fewer than two arguments the unsigned subtraction wraps
      // to a huge index, which CancelArgument rejects.
      case DISPID_NEWWINDOW3:  // (ppDisp, Cancel, flags, context, url)
        // No window of the system's browser opens from here.
        if (VARIANT_BOOL* cancel = CancelArgument(
                params, id == DISPID_NEWWINDOW2 ? 0 : (params ? params->cArgs - 2 : 0)))
          *cancel = VARIANT_TRUE;
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  ~Site() = default;

  // The event came from the browser itself, not from a frame of its page.
  bool IsTopLevel(const VARIANT& source) const {
    if (source.vt != VT_DISPATCH || !source.pdispVal || !browser_) return false;
    ui::ComPtr<IUnknown> identity;
    if (FAILED(source.pdispVal->QueryInterface(IID_IUnknown,
                                               reinterpret_cast<void**>(identity.Put()))))
      return false;
    // Interface pointers to one object may differ, but COM promises the same IUnknown pointer each
    // time, so identities can be compared where pdispVal itself could not.
    return identity.Get() == browser_;
  }

  ULONG refs_ = 1;
  HWND window_;
  RECT area_;
  WebBrowserEvents events_;
  IUnknown* browser_ = nullptr;  // its identity, held by the control
};

// Owns the browser object and the further interfaces taken from it. site_ is a raw pointer that
// stands for the one reference from new.
class Control final : public WebBrowserControl {
 public:
  // Works after a partly failed Init too, since the members are tested. Unadvise comes first so
  // that closing raises no more browser events; Close and SetClientSite(nullptr) then make the
  // object let go of the Site before Control gives up its own reference.
  ~Control() override {
    if (events_ && cookie_) events_->Unadvise(cookie_);
    if (inPlace_) inPlace_->InPlaceDeactivate();
    if (object_) {
      object_->Close(OLECLOSE_NOSAVE);
      object_->SetClientSite(nullptr);
    }
    if (site_) {
      site_->Detach();
      site_->Release();
    }
  }

  // The site must be set before activation, because DoVerb calls back into it for window and area.
  // A false return leaves the members as they are; Create then drops the Control, whose destructor
  // cleans up what was made.
  bool Init(HWND parent, const RECT& area, WebBrowserEvents events) {
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(object_.Put()))))
      return false;
    // Without its HTML engine the control loads but shows nothing.
    ui::ComPtr<IUnknown> engine;
    if (FAILED(CoCreateInstance(kHtmlDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(engine.Put()))))
      return false;
    site_ = new Site(parent, area, std::move(events));
    if (FAILED(object_->SetClientSite(site_))) return false;
    object_->SetHostNames(L"Stashling", nullptr);
    OleSetContainedObject(object_.Get(), TRUE);
    RECT position = area;
    if (FAILED(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_, 0, parent, &position)))
      return false;
    if (FAILED(object_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(browser_.Put()))))
      return false;
    object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(inPlace_.Put()));
    ui::ComPtr<IUnknown> identity;
    object_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.Put()));
    // This has to come before Advise below, or an early NavigateComplete2 could not be matched to
    // the browser.
    site_->SetBrowser(identity.Get());  // lives as long as object_
    browser_->put_Silent(VARIANT_TRUE);
    // Otherwise a file or link dropped on the page would navigate the browser to it.
    browser_->put_RegisterAsDropTarget(VARIANT_FALSE);
    // The control asked for the ambient properties before it knew the site
    // answers them; ask it to read the download control again.
    ui::ComPtr<IOleControl> control;
    if (SUCCEEDED(object_->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(control.Put()))))
      control->OnAmbientPropertyChange(DISPID_AMBIENT_DLCONTROL);
    ui::ComPtr<IConnectionPointContainer> points;
    // Subscribes Site's IDispatch to DWebBrowserEvents2. cookie_ names the subscription and is
    // what the destructor hands to Unadvise.
    if (FAILED(object_->QueryInterface(IID_IConnectionPointContainer,
                                       reinterpret_cast<void**>(points.Put()))) ||
        FAILED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, events_.Put())) ||
        FAILED(events_->Advise(static_cast<IDispatch*>(site_), &cookie_)))
      return false;
    return true;
  }

  void Place(const RECT& area) override {
    // The Site is updated first, so the control gets the new rectangle even if it asks for it
    // during SetObjectRects.
    site_->SetArea(area);
    if (inPlace_) inPlace_->SetObjectRects(&area, &area);
  }

  void Navigate(const std::string& url) override {
    Bstr address(url);
    // One VT_EMPTY variant serves for all four optional arguments, flags, target frame, post data
    // and headers, so the control uses its defaults.
    VARIANT empty;
    VariantInit(&empty);
    browser_->Navigate(address.Get(), &empty, &empty, &empty, &empty);
  }
  void GoBack() override { browser_->GoBack(); }
  void GoForward() override { browser_->GoForward(); }
  void Stop() override { browser_->Stop(); }
  void Refresh() override { browser_->Refresh(); }
  bool Busy() const override {
    VARIANT_BOOL busy = VARIANT_FALSE;
    return SUCCEEDED(browser_->get_Busy(&busy)) && busy != VARIANT_FALSE;
  }
  bool ReadyComplete() const override {
    READYSTATE state = READYSTATE_UNINITIALIZED;
    return SUCCEEDED(browser_->get_ReadyState(&state)) && state == READYSTATE_COMPLETE;
  }
  std::string Location() const override {
    Bstr location;
    if (FAILED(browser_->get_LocationURL(location.Put())) || !location.Get()) return {};
    return Narrow(location.Get());
  }
  // Replaces the content of the document already in the browser by loading it from a memory
  // stream. Without a document it returns false, so a page must have been opened before.
  bool LoadHtml(const std::string& html) override {
    ui::ComPtr<IDispatch> document;
    if (FAILED(browser_->get_Document(document.Put())) || !document) return false;
    ui::ComPtr<IPersistStreamInit> persist;
    if (FAILED(document->QueryInterface(IID_IPersistStreamInit,
                                        reinterpret_cast<void**>(persist.Put()))) ||
        FAILED(persist->InitNew()))
      return false;
    // UTF-8 with its byte order mark, so no character of the clip is lost
    // to a code page.
    static constexpr char kBom[] = "\xEF\xBB\xBF";
    // The literal's closing zero is left out: the mark is 3 bytes, so 10 bytes of html make 13,
    // and even empty html allocates 3.
    const std::size_t size = sizeof(kBom) - 1 + html.size();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory) return false;
    auto* bytes = static_cast<char*>(GlobalLock(memory));
    std::memcpy(bytes, kBom, sizeof(kBom) - 1);
    std::memcpy(bytes + sizeof(kBom) - 1, html.data(), html.size());
    GlobalUnlock(memory);
    ui::ComPtr<IStream> stream;
    // TRUE hands the memory to the stream, which frees it with its last reference. Only when the
    // stream could not be made does the block still belong to this method and need GlobalFree.
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, stream.Put()))) {
      GlobalFree(memory);
      return false;
    }
    return SUCCEEDED(persist->Load(stream.Get()));
  }

 private:
  ui::ComPtr<IOleObject> object_;
  ui::ComPtr<IWebBrowser2> browser_;
  ui::ComPtr<IOleInPlaceObject> inPlace_;
  ui::ComPtr<IConnectionPoint> events_;
  DWORD cookie_ = 0;
  Site* site_ = nullptr;
};

// The server of a class as registered, loaded and let go again: a DLL that
// is missing or switched off does not load.
bool ClassServerLoads(const wchar_t* clsid) {
  const std::wstring key = std::wstring(L"CLSID\\") + clsid + L"\\InprocServer32";
  wchar_t path[MAX_PATH] = {};
  DWORD size = sizeof(path);
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ,
                   nullptr, path, &size) != ERROR_SUCCESS)
    return false;
  HMODULE module = LoadLibraryExW(path, nullptr, 0);
  if (!module) return false;
  const bool server = GetProcAddress(module, "DllGetClassObject") != nullptr;
  FreeLibrary(module);
  return server;
}

}  // namespace

std::unique_ptr<WebBrowserControl> WebBrowserControl::Create(HWND parent, const RECT& area,
                                                             WebBrowserEvents events) {
  auto control = std::make_unique<Control>();
  // On failure the half-built control is destroyed on the way out, so the caller sees either a
  // working browser or null.
  if (!control->Init(parent, area, std::move(events))) return nullptr;
  return control;
}

WebBrowserControl::~WebBrowserControl() = default;

bool WebBrowserInstalled() {
  // The two ids are the text forms of CLSID_WebBrowser and kHtmlDocument, the classes Init
  // creates, and have to stay the same as those. The second server is not loaded when the first
  // check fails.
  return ClassServerLoads(L"{8856F961-340A-11D0-A96B-00C04FD705A2}") &&  // WebBrowser
         ClassServerLoads(L"{25336920-03F9-11CF-8FD0-00AA00686F13}");    // its HTML document
}

}  // namespace browse::win
