// A small Windows program the end-to-end tests run to put on the clipboard
// what other programs put there, and to hold the clipboard busy:
//
//   setclip private <text>       the text with "ExcludeClipboardContentFromMonitorProcessing"
//                                (one zero byte of data: its presence is what counts)
//   setclip viewerignore <text>  the text with "Clipboard Viewer Ignore" (likewise)
//   setclip nohistory <text>     the text with "CanIncludeInClipboardHistory" = DWORD 0
//   setclip history <text>       the text with "CanIncludeInClipboardHistory" = DWORD 1
//   setclip html <url> <text>    the text, and "HTML Format" with the text in bold as its
//                                fragment and the url as its SourceURL, as browsers copy
//   setclip emf <w> <h>          an enhanced metafile of w x h pixels with a rectangle in it
//   setclip hold <ms>            opens the clipboard, prints "held", keeps it open for ms
//   setclip put <format>=<file> …
//                                the bytes of each file under its format, all in one change:
//                                CF_UNICODETEXT, CF_TEXT, CF_DIB, CF_HDROP as they are,
//                                CF_ENHMETAFILE from the bytes of an EMF, any other name as a
//                                registered format; prints "closed <unix ms>" when done
//   setclip burst <count> <per second> <prefix>
//                                count texts "<prefix> 0000", "<prefix> 0001" … one change
//                                each at that rate; prints "<number>\t<unix ms>" per change
//
// Several words after the command are joined with blanks. All data is
// rendered at once (no delayed rendering), so the program can exit as soon
// as the clipboard is closed. Exit codes: 0 done, 1 usage, 2 the clipboard
// cannot be opened, 3 the data could not be set.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "unix_time.h"

namespace {

HGLOBAL GlobalFrom(const void* data, std::size_t size) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!memory) return nullptr;
  if (size > 0) {
    void* target = GlobalLock(memory);
    if (!target) {
      GlobalFree(memory);
      return nullptr;
    }
    std::memcpy(target, data, size);
    GlobalUnlock(memory);
  }
  return memory;
}

// Sets one memory format; the system owns the memory once it is set.
bool SetBytes(UINT format, const void* data, std::size_t size) {
  HGLOBAL memory = GlobalFrom(data, size);
  if (!memory) return false;
  if (!SetClipboardData(format, memory)) {
    GlobalFree(memory);
    return false;
  }
  return true;
}

bool OpenWithRetry(HWND owner) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (OpenClipboard(owner)) return true;
    Sleep(20);
  }
  return false;
}

std::wstring JoinFrom(int first, int argc, wchar_t** argv) {
  std::wstring text;
  for (int i = first; i < argc; ++i) {
    if (i > first) text += L' ';
    text += argv[i];
  }
  return text;
}

// The text and one mark, in one clipboard change.
int SetMarkedText(HWND owner, const std::wstring& text, const wchar_t* markFormat,
                  const void* markData, std::size_t markSize) {
  const UINT mark = RegisterClipboardFormatW(markFormat);
  if (!mark) return 3;
  if (!OpenWithRetry(owner)) return 2;
  EmptyClipboard();
  const bool ok = SetBytes(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t)) &&
                  SetBytes(mark, markData, markSize);
  CloseClipboard();
  return ok ? 0 : 3;
}

// "HTML Format" as browsers write it: a header of byte offsets, then the page.
std::string HtmlFormat(const std::string& url, const std::string& fragment) {
  const std::string before = "<html><body><!--StartFragment-->";
  const std::string after = "<!--EndFragment--></body></html>";
  const char* layout =
      "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\n"
      "EndFragment:%010zu\r\nSourceURL:%s\r\n";
  const std::size_t headerSize =
      static_cast<std::size_t>(std::snprintf(nullptr, 0, layout, std::size_t{0}, std::size_t{0},
                                             std::size_t{0}, std::size_t{0}, url.c_str()));
  const std::size_t start = headerSize, fragmentStart = start + before.size();
  const std::size_t fragmentEnd = fragmentStart + fragment.size();
  const std::size_t end = fragmentEnd + after.size();
  std::string header(headerSize + 1, '\0');
  std::snprintf(header.data(), header.size(), layout, start, end, fragmentStart, fragmentEnd,
                url.c_str());
  header.resize(headerSize);
  return header + before + fragment + after;
}

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

int SetMetafile(HWND owner, int width, int height) {
  HDC screen = GetDC(nullptr);
  // The picture frame is in 0.01 mm of the screen the picture is made for.
  RECT frame{0, 0, MulDiv(width, GetDeviceCaps(screen, HORZSIZE) * 100, GetDeviceCaps(screen, HORZRES)),
             MulDiv(height, GetDeviceCaps(screen, VERTSIZE) * 100, GetDeviceCaps(screen, VERTRES))};
  HDC recorder = CreateEnhMetaFileW(screen, nullptr, &frame, L"setclip\0rectangle\0");
  ReleaseDC(nullptr, screen);
  if (!recorder) return 3;
  Rectangle(recorder, 0, 0, width, height);
  HENHMETAFILE metafile = CloseEnhMetaFile(recorder);
  if (!metafile) return 3;
  if (!OpenWithRetry(owner)) {
    DeleteEnhMetaFile(metafile);
    return 2;
  }
  EmptyClipboard();
  const bool ok = SetClipboardData(CF_ENHMETAFILE, metafile) != nullptr;
  CloseClipboard();
  if (!ok) DeleteEnhMetaFile(metafile);
  return ok ? 0 : 3;
}

int Hold(HWND owner, DWORD milliseconds) {
  if (!OpenWithRetry(owner)) return 2;
  std::printf("held\n");
  std::fflush(stdout);
  Sleep(milliseconds);
  CloseClipboard();
  return 0;
}

int Usage();

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) return false;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  std::fclose(file);
  return true;
}

UINT FormatFromName(const std::wstring& name) {
  if (name == L"CF_UNICODETEXT") return CF_UNICODETEXT;
  if (name == L"CF_TEXT") return CF_TEXT;
  if (name == L"CF_DIB") return CF_DIB;
  if (name == L"CF_HDROP") return CF_HDROP;
  if (name == L"CF_ENHMETAFILE") return CF_ENHMETAFILE;
  return RegisterClipboardFormatW(name.c_str());
}

// Each argument "<format>=<file>". The data is read before the clipboard is
// opened, so the change itself is quick, as a real program's is.
int Put(HWND owner, int first, int argc, wchar_t** argv) {
  struct Item {
    UINT format;
    std::string bytes;
  };
  std::vector<Item> items;
  for (int i = first; i < argc; ++i) {
    const std::wstring arg = argv[i];
    const std::size_t equals = arg.find(L'=');
    if (equals == std::wstring::npos) return Usage();
    Item item{FormatFromName(arg.substr(0, equals)), {}};
    if (!item.format || !ReadWholeFile(arg.substr(equals + 1), item.bytes)) return 3;
    items.push_back(std::move(item));
  }
  if (!OpenWithRetry(owner)) return 2;
  EmptyClipboard();
  bool ok = true;
  for (const Item& item : items) {
    if (item.format == CF_ENHMETAFILE) {
      HENHMETAFILE metafile =
          SetEnhMetaFileBits(static_cast<UINT>(item.bytes.size()),
                             reinterpret_cast<const BYTE*>(item.bytes.data()));
      const bool set = metafile && SetClipboardData(CF_ENHMETAFILE, metafile);
      if (metafile && !set) DeleteEnhMetaFile(metafile);
      ok = ok && set;
    } else {
      ok = SetBytes(item.format, item.bytes.data(), item.bytes.size()) && ok;
    }
  }
  CloseClipboard();
  std::printf("closed %lld\n", UnixMilliseconds());
  return ok ? 0 : 3;
}

// Numbered texts at a steady rate, each change timed as its clipboard closes.
int Burst(HWND owner, int count, int perSecond, const std::wstring& prefix) {
  const DWORD start = GetTickCount();
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    const DWORD due = start + static_cast<DWORD>(static_cast<long long>(i) * 1000 / perSecond);
    const LONG wait = static_cast<LONG>(due - GetTickCount());
    if (wait > 0) Sleep(static_cast<DWORD>(wait));
    wchar_t number[16];
    std::swprintf(number, 16, L" %04d", i);
    const std::wstring text = prefix + number;
    if (!OpenWithRetry(owner)) {
      ++failed;
      continue;
    }
    EmptyClipboard();
    SetBytes(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    CloseClipboard();
    std::printf("%d\t%lld\n", i, UnixMilliseconds());
  }
  return failed ? 2 : 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: setclip private|viewerignore|nohistory|history <text>\n"
               "       setclip html <url> <text>\n"
               "       setclip emf <width> <height>\n"
               "       setclip hold <milliseconds>\n"
               "       setclip put <format>=<file> ...\n"
               "       setclip burst <count> <per second> <prefix>\n");
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return Usage();
  const std::wstring command = argv[1];
  // A window of our own owns what we put on the clipboard, as in any program.
  HWND owner = CreateWindowExW(0, L"STATIC", L"setclip", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  int result = 1;
  const DWORD no = 0, yes = 1;
  // The two marker formats mean something by being there; their data is a
  // single zero byte, as the system refuses memory of no size.
  const char marker = 0;
  if (command == L"private") {
    result = SetMarkedText(owner, JoinFrom(2, argc, argv),
                           L"ExcludeClipboardContentFromMonitorProcessing", &marker,
                           sizeof marker);
  } else if (command == L"viewerignore") {
    result = SetMarkedText(owner, JoinFrom(2, argc, argv), L"Clipboard Viewer Ignore", &marker,
                           sizeof marker);
  } else if (command == L"nohistory") {
    result = SetMarkedText(owner, JoinFrom(2, argc, argv), L"CanIncludeInClipboardHistory", &no,
                           sizeof no);
  } else if (command == L"history") {
    result = SetMarkedText(owner, JoinFrom(2, argc, argv), L"CanIncludeInClipboardHistory", &yes,
                           sizeof yes);
  } else if (command == L"html" && argc >= 4) {
    const std::wstring text = JoinFrom(3, argc, argv);
    const std::string html = HtmlFormat(Utf8(argv[2]), "<b>" + Utf8(text) + "</b>");
    result = SetMarkedText(owner, text, L"HTML Format", html.c_str(), html.size() + 1);
  } else if (command == L"emf" && argc == 4) {
    const int width = _wtoi(argv[2]), height = _wtoi(argv[3]);
    result = width > 0 && height > 0 ? SetMetafile(owner, width, height) : Usage();
  } else if (command == L"put") {
    result = Put(owner, 2, argc, argv);
  } else if (command == L"burst" && argc == 5 && _wtoi(argv[3]) > 0) {
    result = Burst(owner, _wtoi(argv[2]), _wtoi(argv[3]), argv[4]);
  } else if (command == L"hold") {
    result = Hold(owner, static_cast<DWORD>(_wtoi(argv[2])));
  } else {
    result = Usage();
  }
  if (owner) DestroyWindow(owner);
  return result;
}
