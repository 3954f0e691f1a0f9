// A small Windows program the end-to-end tests run inside the test prefix to
// see what a user sees: the top-level windows, and where a menu item is on
// screen so that the test can click it.
//
//   wintool windows                 one line per top-level window:
//                                   hwnd<TAB>pid<TAB>visible<TAB>left,top,right,bottom<TAB>class<TAB>title
//   wintool menukeys <n>            presses Down n times in the open pop-up menu, then Enter
//   wintool texts <hwnd>            class<TAB>text of every child window (a message box's text)
//   wintool clipformats             the formats on the clipboard, one per line: id<TAB>name
//   wintool clipbytes <id>          the bytes of one clipboard format (a global block) in hex;
//                                   exit 3 when the clipboard does not hold it
//   wintool child <hwnd> <id>       hwnd<TAB>left,top,right,bottom (screen) of the child with that id
//   wintool tvdump <hwnd>           the tree view's items in display order:
//                                   depth<TAB>text<TAB>x,y (screen centre)<TAB>selected<TAB>expanded
//   wintool lvdump <hwnd> [n]       the list view's rows (the first n of them when n is given):
//                                   index<TAB>selected<TAB>x,y<TAB>col0<TAB>…<TAB>col7
//   wintool sbtexts <hwnd>          the status bar's parts, one text per line
//   wintool press <hwnd> <id>       clicks the dialog's button with that id and returns once
//                                   the dialog has handled the click
//   wintool foreground              the foreground window's handle (0 for none)
//   wintool keysdown                the modifier keys the system holds down, one name a line
//                                   (shift, ctrl, alt, win)
//   wintool edittext <hwnd>         the text of the window's first Edit child (notepad's
//                                   page), with CR and LF written as \r and \n
//   wintool textsel <hwnd>          an edit or rich edit control's selection and text:
//                                   start<TAB>end<TAB>text, CR and LF written as \r and \n
//   wintool focus <hwnd>            the window with the keyboard focus in the thread of
//                                   that window (0 for none)
//   wintool waitlen <hwnd> <n> <ms>  waits until that Edit child holds at least n characters
//                                   (exit 0), or for ms milliseconds (exit 1)
//   wintool syscommand <hwnd> <minimize|close>
//                                   what the caption buttons send
//   wintool openclip <ms>           opens the clipboard as another program would, trying for up
//                                   to ms milliseconds; prints the milliseconds it waited
//                                   (exit 0), or exits 1 when it could not open it
//   wintool waitmain <rows> <ms>    waits for a visible main window that answers messages and
//                                   whose clip list holds <rows> rows
//   wintool waitrows <hwnd> <rows> <ms>
//                                   waits until the list view holds <rows> rows
//   wintool waittext <hwnd> <prefix> <ms>
//                                   waits until the window's text begins with <prefix>
//   wintool pings <hwnd> <ms>       asks the window for nothing (WM_NULL) every 20 ms for ms
//                                   milliseconds, printing how long each answer took (ms), so a
//                                   benchmark sees whether the window answers during its work
//                                   The three wait commands print "ready" once they look and
//                                   "done" the moment they see it (exit 0), or exit 1 after ms:
//                                   a benchmark times the action between the two lines.
//   wintool lvwidths <hwnd> <text>…  the width of each text in pixels as the list view measures
//                                   it with its own font (LVM_GETSTRINGWIDTH), one per line
//   wintool tvsideways <hwnd>       how many pixels the tree view is scrolled sideways (0: its
//                                   names start at their left edge); leaves it scrolled to the left
//   wintool sizes <hwnd>            the sizes a control lays itself out by, by its class:
//                                   list view   row=<first row's height> columns=<w0>,<w1>,…
//                                   tree view   row=<item height>
//                                   toolbar     button=<width>x<height>
//                                   status bar  parts=<right edge>,… (-1: to the end)
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>

namespace {

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

BOOL CALLBACK PrintWindow(HWND hwnd, LPARAM) {
  wchar_t cls[256] = L"", title[512] = L"";
  GetClassNameW(hwnd, cls, 256);
  InternalGetWindowText(hwnd, title, 512);  // sends no message: a hung window cannot block us
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  RECT r{};
  GetWindowRect(hwnd, &r);
  std::printf("%llu\t%lu\t%d\t%ld,%ld,%ld,%ld\t%s\t%s\n",
              static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hwnd)), pid,
              IsWindowVisible(hwnd) ? 1 : 0, r.left, r.top, r.right, r.bottom,
              Utf8(cls).c_str(), Utf8(title).c_str());
  return TRUE;
}

// Menus cannot be read from another process under Wine, so the test walks
// the open pop-up menu with the keyboard, as a user without a mouse would:
// `downs` presses of Down from the top, then Enter.
int MenuKeys(int downs) {
  HWND menuWindow = nullptr;
  while ((menuWindow = FindWindowExW(nullptr, menuWindow, L"#32768", nullptr)) != nullptr)
    if (IsWindowVisible(menuWindow)) break;
  if (!menuWindow) return 2;
  auto press = [&](WPARAM key) {
    PostMessageW(menuWindow, WM_KEYDOWN, key, 1);
    PostMessageW(menuWindow, WM_KEYUP, key, 0xC0000001);
  };
  for (int i = 0; i < downs; ++i) press(VK_DOWN);
  press(VK_RETURN);
  return 0;
}

BOOL CALLBACK PrintChild(HWND hwnd, LPARAM) {
  wchar_t cls[256] = L"", text[2048] = L"";
  GetClassNameW(hwnd, cls, 256);
  InternalGetWindowText(hwnd, text, 2048);
  std::printf("%s\t%s\n", Utf8(cls).c_str(), Utf8(text).c_str());
  return TRUE;
}

HWND ParseHwnd(const wchar_t* s) {
  return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(s, nullptr, 10)));
}

int ClipFormats() {
  if (!OpenClipboard(nullptr)) return 2;
  for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) {
    wchar_t name[256] = L"";
    if (!GetClipboardFormatNameW(f, name, 256)) wsprintfW(name, L"#%u", f);
    std::printf("%u\t%s\n", f, Utf8(name).c_str());
  }
  CloseClipboard();
  return 0;
}

// The bytes of a format held in a global block, as hex on one line.
int ClipBytes(UINT format) {
  if (!OpenClipboard(nullptr)) return 2;
  int result = 3;
  if (HANDLE data = GetClipboardData(format)) {
    const SIZE_T size = GlobalSize(data);
    if (const auto* bytes = static_cast<const unsigned char*>(GlobalLock(data))) {
      for (SIZE_T i = 0; i < size; ++i) std::printf("%02x", bytes[i]);
      std::printf("\n");
      GlobalUnlock(data);
      result = 0;
    }
  }
  CloseClipboard();
  return result;
}

// Controls of another process take pointers into that process: the
// buffers live there, written and read through the process's memory.
class RemoteBuffer {
 public:
  RemoteBuffer(HWND hwnd, SIZE_T size) : size_(size) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process_) address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
  }
  ~RemoteBuffer() {
    if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
  }
  bool Ok() const { return address_ != nullptr; }
  void* Address() const { return address_; }
  void Write(const void* data, SIZE_T size, SIZE_T offset = 0) {
    WriteProcessMemory(process_, static_cast<char*>(address_) + offset, data, size, nullptr);
  }
  void Read(void* data, SIZE_T size, SIZE_T offset = 0) {
    ReadProcessMemory(process_, static_cast<char*>(address_) + offset, data, size, nullptr);
  }

 private:
  HANDLE process_ = nullptr;
  void* address_ = nullptr;
  SIZE_T size_;
};

constexpr SIZE_T kTextOffset = 1024;
constexpr int kTextChars = 1024;

std::wstring TreeText(HWND tree, RemoteBuffer& buf, HTREEITEM item) {
  TVITEMW tv{};
  tv.mask = TVIF_TEXT | TVIF_HANDLE;
  tv.hItem = item;
  tv.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(buf.Address()) + kTextOffset);
  tv.cchTextMax = kTextChars;
  buf.Write(&tv, sizeof(tv));
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(buf.Address()));
  wchar_t text[kTextChars] = L"";
  buf.Read(text, sizeof(text) - sizeof(wchar_t), kTextOffset);
  return text;
}

void DumpTree(HWND tree, RemoteBuffer& buf, HTREEITEM item, int depth) {
  for (; item; item = reinterpret_cast<HTREEITEM>(
                   SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
    // TVM_GETITEMRECT takes the item handle in the RECT it fills.
    RECT r{};
    buf.Write(&item, sizeof(item));
    BOOL visible = static_cast<BOOL>(
        SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(buf.Address())));
    buf.Read(&r, sizeof(r));
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(tree, &centre);
    UINT state = static_cast<UINT>(SendMessageW(tree, TVM_GETITEMSTATE,
                                                reinterpret_cast<WPARAM>(item),
                                                TVIS_SELECTED | TVIS_EXPANDED));
    std::printf("%d\t%s\t%ld,%ld\t%d\t%d\n", depth, Utf8(TreeText(tree, buf, item)).c_str(),
                visible ? centre.x : -1L, visible ? centre.y : -1L,
                (state & TVIS_SELECTED) ? 1 : 0, (state & TVIS_EXPANDED) ? 1 : 0);
    HTREEITEM child = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
    DumpTree(tree, buf, child, depth + 1);
  }
}

int TvDump(HWND tree) {
  RemoteBuffer buf(tree, kTextOffset + kTextChars * sizeof(wchar_t));
  if (!buf.Ok()) return 2;
  DumpTree(tree, buf,
           reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0);
  return 0;
}

int LvDump(HWND list, int limit) {
  RemoteBuffer buf(list, kTextOffset + kTextChars * sizeof(wchar_t));
  if (!buf.Ok()) return 2;
  const int rows = std::min(limit, static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)));
  for (int row = 0; row < rows; ++row) {
    RECT r{};
    r.left = LVIR_BOUNDS;
    buf.Write(&r, sizeof(r));
    SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(buf.Address()));
    buf.Read(&r, sizeof(r));
    POINT centre{r.left + 20, (r.top + r.bottom) / 2};
    ClientToScreen(list, &centre);
    UINT state = static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, row, LVIS_SELECTED));
    std::printf("%d\t%d\t%ld,%ld", row, (state & LVIS_SELECTED) ? 1 : 0, centre.x, centre.y);
    for (int col = 0; col < 8; ++col) {
      LVITEMW item{};
      item.iSubItem = col;
      item.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(buf.Address()) + kTextOffset);
      item.cchTextMax = kTextChars;
      buf.Write(&item, sizeof(item));
      SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(buf.Address()));
      wchar_t text[kTextChars] = L"";
      buf.Read(text, sizeof(text) - sizeof(wchar_t), kTextOffset);
      std::printf("\t%s", Utf8(text).c_str());
    }
    std::printf("\n");
  }
  return 0;
}

int StatusTexts(HWND bar) {
  RemoteBuffer buf(bar, kTextChars * sizeof(wchar_t));
  if (!buf.Ok()) return 2;
  const int parts = static_cast<int>(SendMessageW(bar, SB_GETPARTS, 0, 0));
  for (int part = 0; part < parts; ++part) {
    wchar_t text[kTextChars] = L"";
    // The text is written into our buffer in the bar's process.
    buf.Write(text, sizeof(text));
    SendMessageW(bar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(buf.Address()));
    buf.Read(text, sizeof(text) - sizeof(wchar_t));
    std::printf("%s\n", Utf8(text).c_str());
  }
  return 0;
}

int Sizes(HWND control) {
  wchar_t cls[64] = L"";
  GetClassNameW(control, cls, 64);
  if (_wcsicmp(cls, WC_LISTVIEWW) == 0) {
    RemoteBuffer buf(control, sizeof(RECT));
    if (!buf.Ok()) return 2;
    RECT r{};
    r.left = LVIR_BOUNDS;
    buf.Write(&r, sizeof(r));
    if (!SendMessageW(control, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(buf.Address())))
      return 3;  // no row to measure
    buf.Read(&r, sizeof(r));
    std::printf("row=%ld columns=", r.bottom - r.top);
    auto header = reinterpret_cast<HWND>(SendMessageW(control, LVM_GETHEADER, 0, 0));
    const int columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < columns; ++i) {
      const auto width = static_cast<int>(SendMessageW(control, LVM_GETCOLUMNWIDTH, i, 0));
      std::printf(i ? ",%d" : "%d", width);
    }
    std::printf("\n");
  } else if (_wcsicmp(cls, WC_TREEVIEWW) == 0) {
    std::printf("row=%d\n", static_cast<int>(SendMessageW(control, TVM_GETITEMHEIGHT, 0, 0)));
  } else if (_wcsicmp(cls, TOOLBARCLASSNAMEW) == 0) {
    const auto size = static_cast<DWORD>(SendMessageW(control, TB_GETBUTTONSIZE, 0, 0));
    std::printf("button=%dx%d\n", LOWORD(size), HIWORD(size));
  } else if (_wcsicmp(cls, STATUSCLASSNAMEW) == 0) {
    constexpr int kMaxParts = 16;
    RemoteBuffer buf(control, kMaxParts * sizeof(int));
    if (!buf.Ok()) return 2;
    const int count = static_cast<int>(
        SendMessageW(control, SB_GETPARTS, kMaxParts, reinterpret_cast<LPARAM>(buf.Address())));
    int parts[kMaxParts] = {};
    buf.Read(parts, sizeof(parts));
    std::printf("parts=");
    for (int i = 0; i < count && i < kMaxParts; ++i) std::printf(i ? ",%d" : "%d", parts[i]);
    std::printf("\n");
  } else {
    return 2;
  }
  return 0;
}

int OpenClipboardWithin(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  while (!OpenClipboard(nullptr)) {
    if (GetTickCount() - start >= milliseconds) return 1;
    Sleep(5);
  }
  CloseClipboard();
  std::printf("%lu\n", GetTickCount() - start);
  return 0;
}

// Polls `seen` every 2 ms for up to `ms`; see the wait commands above.
template <typename Seen>
int WaitUntil(DWORD ms, Seen seen) {
  std::printf("ready\n");
  std::fflush(stdout);
  const DWORD start = GetTickCount();
  while (!seen()) {
    if (GetTickCount() - start >= ms) return 1;
    Sleep(2);
  }
  std::printf("done\n");
  std::fflush(stdout);
  return 0;
}

// Asks and waits for the answer however long the window takes: a window
// busy with its work answers when it is done, which is what is timed.
bool Ask(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR& answer) {
  return SendMessageTimeoutW(hwnd, message, wParam, lParam, SMTO_NORMAL, 600000, &answer) != 0;
}

bool ListHolds(HWND list, DWORD_PTR rows) {
  DWORD_PTR count = 0;
  return Ask(list, LVM_GETITEMCOUNT, 0, 0, count) && count == rows;
}

int WaitMain(DWORD_PTR rows, DWORD ms) {
  constexpr int kListId = 103;
  return WaitUntil(ms, [&] {
    HWND main = FindWindowW(L"TfrmMain", nullptr);
    DWORD_PTR ignored = 0;
    return main && IsWindowVisible(main) && Ask(main, WM_NULL, 0, 0, ignored) &&
           ListHolds(GetDlgItem(main, kListId), rows);
  });
}

int WaitText(HWND hwnd, const std::wstring& prefix, DWORD ms) {
  return WaitUntil(ms, [&] {
    static wchar_t text[4096];
    DWORD_PTR length = 0;
    return Ask(hwnd, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), length) &&
           std::wstring_view(text, length).substr(0, prefix.size()) == prefix;
  });
}

std::string Escaped(const std::wstring& text) {
  std::string out;
  for (char c : Utf8(text)) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

int TextAndSelection(HWND box) {
  static wchar_t text[32768];
  DWORD_PTR length = 0, selection = 0;
  if (!SendMessageTimeoutW(box, WM_GETTEXT, 32768, reinterpret_cast<LPARAM>(text),
                           SMTO_ABORTIFHUNG, 3000, &length) ||
      !SendMessageTimeoutW(box, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 3000, &selection))
    return 3;
  std::printf("%u\t%u\t%s\n", static_cast<unsigned>(LOWORD(selection)),
              static_cast<unsigned>(HIWORD(selection)), Escaped(text).c_str());
  return 0;
}

int Focus(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return 3;
  std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(info.hwndFocus)));
  return 0;
}

int LvWidths(HWND list, int count, wchar_t** texts) {
  RemoteBuffer buf(list, kTextChars * sizeof(wchar_t));
  if (!buf.Ok()) return 2;
  for (int i = 0; i < count; ++i) {
    std::wstring text(texts[i]);
    text.resize(std::min<size_t>(text.size(), kTextChars - 1));
    buf.Write(text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    std::printf("%d\n", static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0,
                                                        reinterpret_cast<LPARAM>(buf.Address()))));
  }
  return 0;
}

// The scroll position of another process's window cannot be read; the root's
// label moves right by as much as the tree was scrolled when it goes to the left.
int TvSideways(HWND tree) {
  RemoteBuffer buf(tree, sizeof(RECT));
  if (!buf.Ok()) return 2;
  auto rootLeft = [&]() -> long {
    HTREEITEM root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    RECT r{};
    buf.Write(&root, sizeof(root));
    if (!SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(buf.Address())))
      return LONG_MIN;
    buf.Read(&r, sizeof(r));
    return r.left;
  };
  const long before = rootLeft();
  SendMessageW(tree, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
  const long after = rootLeft();
  if (before == LONG_MIN || after == LONG_MIN) return 3;
  std::printf("%ld\n", after - before);
  return 0;
}

int KeysDown() {
  const struct {
    int vk;
    const char* name;
  } keys[] = {{VK_SHIFT, "shift"}, {VK_CONTROL, "ctrl"}, {VK_MENU, "alt"}, {VK_LWIN, "win"},
              {VK_RWIN, "win"}};
  for (const auto& key : keys)
    if (GetAsyncKeyState(key.vk) & 0x8000) std::printf("%s\n", key.name);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 2 && std::wcscmp(argv[1], L"windows") == 0) {
    EnumWindows(PrintWindow, 0);
    return 0;
  }
  if (argc >= 3 && std::wcscmp(argv[1], L"menukeys") == 0) return MenuKeys(_wtoi(argv[2]));
  if (argc >= 2 && std::wcscmp(argv[1], L"clipformats") == 0) return ClipFormats();
  if (argc >= 3 && std::wcscmp(argv[1], L"clipbytes") == 0)
    return ClipBytes(static_cast<UINT>(std::wcstoul(argv[2], nullptr, 10)));
  if (argc >= 2 && std::wcscmp(argv[1], L"keysdown") == 0) return KeysDown();
  if (argc >= 2 && std::wcscmp(argv[1], L"foreground") == 0) {
    std::printf("%llu\n", static_cast<unsigned long long>(
                               reinterpret_cast<UINT_PTR>(GetForegroundWindow())));
    return 0;
  }
  if (argc >= 4 && std::wcscmp(argv[1], L"child") == 0) {
    HWND child = GetDlgItem(ParseHwnd(argv[2]), _wtoi(argv[3]));
    if (!child) return 2;
    RECT r{};
    GetWindowRect(child, &r);
    std::printf("%llu\t%ld,%ld,%ld,%ld\t%d\n",
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(child)), r.left, r.top,
                r.right, r.bottom, IsWindowVisible(child) ? 1 : 0);
    return 0;
  }
  if (argc >= 3 && std::wcscmp(argv[1], L"tvdump") == 0) return TvDump(ParseHwnd(argv[2]));
  if (argc >= 3 && std::wcscmp(argv[1], L"lvdump") == 0)
    return LvDump(ParseHwnd(argv[2]), argc >= 4 ? _wtoi(argv[3]) : INT_MAX);
  if (argc >= 3 && std::wcscmp(argv[1], L"lvwidths") == 0)
    return LvWidths(ParseHwnd(argv[2]), argc - 3, argv + 3);
  if (argc >= 3 && std::wcscmp(argv[1], L"tvsideways") == 0) return TvSideways(ParseHwnd(argv[2]));
  if (argc >= 3 && std::wcscmp(argv[1], L"sizes") == 0) return Sizes(ParseHwnd(argv[2]));
  if (argc >= 3 && std::wcscmp(argv[1], L"sbtexts") == 0) return StatusTexts(ParseHwnd(argv[2]));
  if (argc >= 3 && std::wcscmp(argv[1], L"texts") == 0) {
    EnumChildWindows(ParseHwnd(argv[2]), PrintChild, 0);
    return 0;
  }
  if (argc >= 3 && std::wcscmp(argv[1], L"edittext") == 0) {
    HWND edit = FindWindowExW(ParseHwnd(argv[2]), nullptr, L"Edit", nullptr);
    if (!edit) return 2;
    static wchar_t text[32768];
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutW(edit, WM_GETTEXT, 32768, reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, 3000, &ignored))
      return 3;
    std::string out;
    for (char c : Utf8(text)) {
      if (c == '\r') out += "\\r";
      else if (c == '\n') out += "\\n";
      else out += c;
    }
    std::printf("%s\n", out.c_str());
    return 0;
  }
  if (argc >= 3 && std::wcscmp(argv[1], L"textsel") == 0) return TextAndSelection(ParseHwnd(argv[2]));
  if (argc >= 3 && std::wcscmp(argv[1], L"focus") == 0) return Focus(ParseHwnd(argv[2]));
  if (argc >= 5 && std::wcscmp(argv[1], L"waitlen") == 0) {
    HWND edit = FindWindowExW(ParseHwnd(argv[2]), nullptr, L"Edit", nullptr);
    if (!edit) return 2;
    const LRESULT wanted = _wtoi(argv[3]);
    const DWORD end = GetTickCount() + static_cast<DWORD>(_wtoi(argv[4]));
    while (SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0) < wanted) {
      if (static_cast<LONG>(GetTickCount() - end) > 0) return 1;
      Sleep(2);
    }
    return 0;
  }
  if (argc >= 4 && std::wcscmp(argv[1], L"waitmain") == 0)
    return WaitMain(std::wcstoull(argv[2], nullptr, 10), static_cast<DWORD>(_wtoi(argv[3])));
  if (argc >= 5 && std::wcscmp(argv[1], L"waitrows") == 0) {
    HWND list = ParseHwnd(argv[2]);
    const DWORD_PTR rows = std::wcstoull(argv[3], nullptr, 10);
    return WaitUntil(static_cast<DWORD>(_wtoi(argv[4])), [&] { return ListHolds(list, rows); });
  }
  if (argc >= 4 && std::wcscmp(argv[1], L"pings") == 0) {
    HWND window = ParseHwnd(argv[2]);
    const DWORD end = GetTickCount() + static_cast<DWORD>(_wtoi(argv[3]));
    std::printf("ready\n");
    std::fflush(stdout);
    while (static_cast<LONG>(GetTickCount() - end) < 0) {
      LARGE_INTEGER frequency, before, after;
      QueryPerformanceFrequency(&frequency);
      QueryPerformanceCounter(&before);
      DWORD_PTR ignored = 0;
      if (!Ask(window, WM_NULL, 0, 0, ignored)) return 1;
      QueryPerformanceCounter(&after);
      std::printf("%.1f\n", (after.QuadPart - before.QuadPart) * 1000.0 / frequency.QuadPart);
      std::fflush(stdout);
      Sleep(20);
    }
    return 0;
  }
  if (argc >= 5 && std::wcscmp(argv[1], L"waittext") == 0)
    return WaitText(ParseHwnd(argv[2]), argv[3], static_cast<DWORD>(_wtoi(argv[4])));
  if (argc >= 3 && std::wcscmp(argv[1], L"openclip") == 0)
    return OpenClipboardWithin(static_cast<DWORD>(_wtoi(argv[2])));
  if (argc >= 4 && std::wcscmp(argv[1], L"press") == 0) {
    HWND button = GetDlgItem(ParseHwnd(argv[2]), _wtoi(argv[3]));
    if (!button) return 2;
    SendMessageW(button, BM_CLICK, 0, 0);
    return 0;
  }
  if (argc >= 4 && std::wcscmp(argv[1], L"checked") == 0) {
    HWND button = GetDlgItem(ParseHwnd(argv[2]), _wtoi(argv[3]));
    if (!button) return 2;
    DWORD_PTR state = 0;
    if (!SendMessageTimeoutW(button, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 3000, &state)) return 3;
    std::printf("%d\n", static_cast<int>(state));
    return 0;
  }
  if (argc >= 4 && std::wcscmp(argv[1], L"syscommand") == 0) {
    HWND hwnd = ParseHwnd(argv[2]);
    WPARAM cmd = std::wcscmp(argv[3], L"close") == 0 ? SC_CLOSE : SC_MINIMIZE;
    PostMessageW(hwnd, WM_SYSCOMMAND, cmd, 0);
    return 0;
  }
  std::fprintf(stderr, "usage: wintool windows | menukeys <n> | texts <hwnd> | clipformats | clipbytes <id> | foreground | keysdown | child <hwnd> <id> | tvdump <hwnd> | lvdump <hwnd> [n] | edittext <hwnd> | textsel <hwnd> | focus <hwnd> | waitlen <hwnd> <n> <ms> | syscommand <hwnd> <minimize|close> | press <hwnd> <id> | checked <hwnd> <id> | sizes <hwnd> | openclip <ms> | waitmain <rows> <ms> | waitrows <hwnd> <rows> <ms> | waittext <hwnd> <prefix> <ms> | pings <hwnd> <ms>\n");
  return 1;
}
