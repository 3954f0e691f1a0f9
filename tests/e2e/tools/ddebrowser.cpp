// A small Windows program the tests run as a browser that names its page
// over DDE, as old browsers did:
//
//   ddebrowser [address]            a window titled "Example Page - Netscape" serving the DDE
//                                   service "Netscape", topic "WWW_GetWindowInfo": any request
//                                   is answered "<address>","Example Page"
//   ddebrowser --silent [address]   the same window and service; it takes the conversation but
//                                   never answers a request (the request stays blocked)
//   ddebrowser --garbage            the same, answering an "address" of control characters
//                                   (BEL, ESC, backspaces, DEL, a line break) after "http://"
//   ddebrowser --huge <bytes>       the same, answering "http://huge.test/" and that many "a"
//                                   as the address (10000000: a 10 MB reply)
//   ddebrowser --altie <title> [address]
//                                   a window with that title and an Edit child holding the
//                                   address, as a browser's address bar; no DDE
//
// The address defaults to "http://example.test/page". Once ready it prints
// "ready <hwnd>" (decimal). It runs until it is ended, or its window closed.
#include <windows.h>
#include <ddeml.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

DWORD ddeInstance = 0;
HSZ serviceName = nullptr;
HSZ topicName = nullptr;
bool silent = false;
std::string reply;

HDDEDATA CALLBACK OnDde(UINT type, UINT format, HCONV, HSZ topic, HSZ, HDDEDATA, ULONG_PTR,
                        ULONG_PTR) {
  switch (type) {
    case XTYP_CONNECT:
      return reinterpret_cast<HDDEDATA>(
          static_cast<ULONG_PTR>(DdeCmpStringHandles(topic, topicName) == 0));
    case XTYP_REQUEST:
      if (silent) return CBR_BLOCK;
      if (format != CF_TEXT) return nullptr;
      return DdeCreateDataHandle(ddeInstance,
                                 reinterpret_cast<BYTE*>(const_cast<char*>(reply.c_str())),
                                 static_cast<DWORD>(reply.size() + 1), 0, nullptr, CF_TEXT, 0);
    default:
      return nullptr;
  }
}

// Without a window manager no title bar shows: the title is drawn inside,
// so a screenshot tells the windows apart.
void PaintTitle(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  wchar_t title[256] = L"";
  GetWindowTextW(window, title, 256);
  RECT rc;
  GetClientRect(window, &rc);
  DrawTextW(dc, title, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EndPaint(window, &ps);
}

LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) PostQuitMessage(0);
  if (msg == WM_PAINT) {
    PaintTitle(window);
    return 0;
  }
  return DefWindowProcW(window, msg, wParam, lParam);
}

std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) out += static_cast<char>(*text < 128 ? *text : '?');
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring title = L"Example Page - Netscape";
  bool altIE = false;
  bool garbage = false;
  unsigned long huge = 0;
  std::wstring address = L"http://example.test/page";
  for (int i = 1; i < argc; ++i) {
    if (std::wcscmp(argv[i], L"--silent") == 0) {
      silent = true;
    } else if (std::wcscmp(argv[i], L"--garbage") == 0) {
      garbage = true;
    } else if (std::wcscmp(argv[i], L"--huge") == 0 && i + 1 < argc) {
      huge = std::wcstoul(argv[++i], nullptr, 10);
    } else if (std::wcscmp(argv[i], L"--altie") == 0 && i + 1 < argc) {
      altIE = true;
      title = argv[++i];
    } else {
      address = argv[i];
    }
  }
  reply = "\"" + Narrow(address.c_str()) + "\",\"Example Page\"";
  if (garbage) reply = "\"http://\a\x1b[2J\b\b\x7f\r\nC:\\evil\",\"Example Page\"";
  if (huge) reply = "\"http://huge.test/" + std::string(huge, 'a') + "\",\"Example Page\"";

  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"DdeBrowser";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, L"DdeBrowser", title.c_str(), WS_OVERLAPPEDWINDOW,
                                60, 60, 520, 240, nullptr, nullptr, instance, nullptr);
  if (!window) return 2;
  if (altIE) {
    CreateWindowExW(0, L"Edit", address.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                    10, 10, 480, 24, window, nullptr, instance, nullptr);
  } else {
    if (DdeInitializeW(&ddeInstance, OnDde, APPCLASS_STANDARD | CBF_SKIP_ALLNOTIFICATIONS |
                                                CBF_FAIL_ADVISES | CBF_FAIL_POKES |
                                                CBF_FAIL_EXECUTES,
                       0) != DMLERR_NO_ERROR)
      return 3;
    serviceName = DdeCreateStringHandleW(ddeInstance, L"Netscape", CP_WINUNICODE);
    topicName = DdeCreateStringHandleW(ddeInstance, L"WWW_GetWindowInfo", CP_WINUNICODE);
    if (!DdeNameService(ddeInstance, serviceName, nullptr, DNS_REGISTER)) return 3;
  }
  // Shown once it is whole: a test that sees the window may ask it at once.
  ShowWindow(window, SW_SHOW);
  std::printf("ready %llu\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
  std::fflush(stdout);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (ddeInstance) DdeUninitialize(ddeInstance);
  return 0;
}
