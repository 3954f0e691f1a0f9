// A small Windows program for the web view's end-to-end test.
//
//   webprobe record <file> <url>    writes the url to the file (UTF-8): the test
//                                   registers it as the shell's http handler; more
//                                   arguments than the url follow it, one a line
//   webprobe tabs <hwnd>            the captions of the first tab control under the
//                                   window, one per line
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

int Record(const wchar_t* file, wchar_t** args, int count) {
  FILE* out = _wfopen(file, L"wb");
  if (!out) return 2;
  for (int i = 0; i < count; ++i) {
    const std::string text = (i > 0 ? "\n" : "") + Utf8(args[i]);
    std::fwrite(text.data(), 1, text.size(), out);
  }
  std::fclose(out);
  return 0;
}

// TCM_GETITEM fills a buffer in the control's own process.
int Tabs(HWND window) {
  HWND tabs = FindWindowExW(window, nullptr, WC_TABCONTROLW, nullptr);
  for (HWND child = GetWindow(window, GW_CHILD); !tabs && child;
       child = GetWindow(child, GW_HWNDNEXT))
    tabs = FindWindowExW(child, nullptr, WC_TABCONTROLW, nullptr);
  if (!tabs) return 1;
  DWORD pid = 0;
  GetWindowThreadProcessId(tabs, &pid);
  HANDLE process =
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return 2;
  constexpr size_t kTextOffset = 256, kChars = 256;
  char* remote = static_cast<char*>(VirtualAllocEx(
      process, nullptr, kTextOffset + kChars * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE));
  if (!remote) return 2;
  const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = reinterpret_cast<wchar_t*>(remote + kTextOffset);
    item.cchTextMax = kChars;
    WriteProcessMemory(process, remote, &item, sizeof(item), nullptr);
    SendMessageW(tabs, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(remote));
    wchar_t text[kChars] = L"";
    ReadProcessMemory(process, remote + kTextOffset, text, sizeof(text) - sizeof(wchar_t),
                      nullptr);
    std::printf("%s\n", Utf8(text).c_str());
  }
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 4 && std::wcscmp(argv[1], L"record") == 0) return Record(argv[2], argv + 3, argc - 3);
  if (argc >= 3 && std::wcscmp(argv[1], L"tabs") == 0)
    return Tabs(reinterpret_cast<HWND>(static_cast<INT_PTR>(std::wcstoll(argv[2], nullptr, 0))));
  return 1;
}
