#include "capture/win/browser_tracker.h"

#include <ddeml.h>
#include <tlhelp32.h>

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/win/registry.h"
#include "text/win/wide.h"
#include "ui/window.h"

namespace capture::win {
namespace {

// A window that does not answer WM_GETTEXT within this time gives no line.
constexpr UINT kAskTimeoutMs = 200;
// An address bar holds an address; a longer text is cut here.
constexpr DWORD_PTR kMaxAskedText = 4096;

std::string WholeTitle(HWND window) {
  std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  title.resize(static_cast<std::size_t>(
      GetWindowTextW(window, title.data(), static_cast<int>(title.size()))));
  return Narrow(title);
}

// SMTO_BLOCK: nothing sent to our own windows runs while we wait.
std::string AskWindowText(HWND window) {
  constexpr UINT kFlags = SMTO_BLOCK | SMTO_ABORTIFHUNG;
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, kFlags, kAskTimeoutMs, &length) ||
      length == 0)
    return std::string();
  length = std::min(length, kMaxAskedText);
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                           kFlags, kAskTimeoutMs, &copied))
    return std::string();
  text.resize(std::min<std::size_t>(copied, length));
  return Narrow(text.c_str());
}

void AddWindow(std::vector<ListedWindow>& windows, bool parent, HWND window) {
  wchar_t className[256] = L"";  // at most 255 characters
  GetClassNameW(window, className, 256);
  // The stored text, read without sending the window anything.
  wchar_t stored[1024] = L"";
  InternalGetWindowText(window, stored, 1024);
  std::string text = ListedText(Narrow(stored), [window] { return AskWindowText(window); });
  if (text.empty()) return;
  windows.push_back({parent, reinterpret_cast<std::uintptr_t>(window), Narrow(className),
                     std::move(text)});
}

BOOL CALLBACK AddChild(HWND window, LPARAM list) {
  AddWindow(*reinterpret_cast<std::vector<ListedWindow>*>(list), false, window);
  return TRUE;
}

BOOL CALLBACK AddTopLevel(HWND window, LPARAM list) {
  AddWindow(*reinterpret_cast<std::vector<ListedWindow>*>(list), true, window);
  EnumChildWindows(window, AddChild, list);
  return TRUE;
}

// ---- DDE --------------------------------------------------------------------

HDDEDATA CALLBACK IgnoreDdeCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  return nullptr;
}

class DdeString {
 public:
  DdeString(DWORD instance, const std::string& text)
      : instance_(instance),
        handle_(DdeCreateStringHandleW(instance, Widen(text).c_str(), CP_WINUNICODE)) {}
  ~DdeString() {
    if (handle_) DdeFreeStringHandle(instance_, handle_);
  }
  DdeString(const DdeString&) = delete;
  DdeString& operator=(const DdeString&) = delete;
  HSZ Get() const { return handle_; }

 private:
  DWORD instance_;
  HSZ handle_;
};

// 8-bit text in the system's code page, up to its first NUL, as UTF-8.
std::string FromAnsi(const std::string& bytes) {
  const std::string text(bytes.c_str());
  if (text.empty()) return text;
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return Narrow(wide);
}

// The program file of the process: its full path, asked of the process
// itself; else the file name from a snapshot of all processes, which
// reaches processes we may not open but costs some 20 ms under Wine.
std::wstring ExeOfProcess(DWORD process) {
  if (HANDLE opened = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process)) {
    ui::UniqueKernelHandle owned(opened);
    wchar_t path[MAX_PATH];
    DWORD length = MAX_PATH;
    if (QueryFullProcessImageNameW(opened, 0, path, &length)) return std::wstring(path, length);
  }
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return std::wstring();
  ui::UniqueKernelHandle owned(snapshot);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    if (entry.th32ProcessID == process) return entry.szExeFile;
  return std::wstring();
}

}  // namespace

std::string ReadIETitleMark() {
  platform::win::RegKey key = platform::win::RegKey::Open(
      HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Internet Explorer\\Main\\", KEY_READ);
  std::optional<std::string> value;
  if (const auto title = platform::win::ReadRegString(key.Get(), L"Window Title"))
    value = Narrow(*title);
  return IETitleMarkFrom(value);
}

std::string ProcessExeName(HWND window) {
  if (!window || !IsWindow(window)) return std::string();
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == 0) return std::string();
  std::wstring name = ExeOfProcess(process);
  if (!name.empty() && name.find(L'\\') == std::wstring::npos) {
    // A bare name: the program's registered path, when it has one.
    const std::wstring appPath =
        L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + name;
    platform::win::RegKey key =
        platform::win::RegKey::Open(HKEY_LOCAL_MACHINE, appPath.c_str(), KEY_READ);
    if (auto path = platform::win::ReadRegString(key.Get(), nullptr)) name = *path;
  }
  return Narrow(name);
}

std::vector<ListedWindow> ListWindows() {
  std::vector<ListedWindow> windows;
  EnumWindows(AddTopLevel, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

std::optional<std::string> RequestWindowInfo(DWORD ddeInstance, const std::string& service,
                                             DWORD timeoutMs) {
  const DdeString serviceName(ddeInstance, service);
  const DdeString topic(ddeInstance, "WWW_GetWindowInfo");
  // The window that is active in the browser.
  const DdeString item(ddeInstance, "0xFFFFFFFF");
  if (!serviceName.Get() || !topic.Get() || !item.Get()) return std::nullopt;
  HCONV conversation = DdeConnect(ddeInstance, serviceName.Get(), topic.Get(), nullptr);
  if (!conversation) return std::nullopt;
  std::optional<std::string> reply;
  if (HDDEDATA data = DdeClientTransaction(nullptr, 0, conversation, item.Get(), CF_TEXT,
                                           XTYP_REQUEST, timeoutMs, nullptr)) {
    // The size first: a reply longer than an address and a title is no
    // page's, and is not copied at all.
    const DWORD size = DdeGetData(data, nullptr, 0, 0);
    if (size <= kMaxWindowInfoReplyBytes) {
      std::string bytes(size, '\0');
      if (!bytes.empty()) DdeGetData(data, reinterpret_cast<BYTE*>(bytes.data()), size, 0);
      reply = FromAnsi(bytes);
    }
    DdeFreeDataHandle(data);
  }
  DdeDisconnect(conversation);
  return reply;
}

// ---- The request in a child process -------------------------------------------

namespace {

// What the child hands back, in a mapping the parent made.
struct ChildReply {
  DWORD answered;  // 1 once a reply within the bound is in `bytes`
  DWORD length;
  char bytes[kMaxWindowInfoReplyBytes];
};

// The child's own start, on top of the reply's timeout: a busy machine
// under Wine takes a while to start a process.
constexpr DWORD kChildStartMs = 5000;

LONG WINAPI EndQuietly(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

// `<mapping handle> <service>` after the switch, or nothing.
std::optional<std::pair<HANDLE, std::string>> RequestArguments(const wchar_t* commandLine) {
  int count = 0;
  struct Free {
    void operator()(LPWSTR* a) const { LocalFree(a); }
  };
  const std::unique_ptr<LPWSTR, Free> args(CommandLineToArgvW(commandLine, &count));
  if (!args || count != 4 || std::wcscmp(args.get()[1], kBrowserRequestSwitch) != 0)
    return std::nullopt;
  wchar_t* end = nullptr;
  const unsigned long long handle = std::wcstoull(args.get()[2], &end, 10);
  if (!end || *end != L'\0' || handle == 0) return std::nullopt;
  return std::make_pair(reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(handle)),
                        Narrow(args.get()[3]));
}

}  // namespace

std::optional<int> RunBrowserRequestChild(const wchar_t* commandLine) {
  if (!commandLine || !std::wcsstr(commandLine, kBrowserRequestSwitch)) return std::nullopt;
  const auto arguments = RequestArguments(commandLine);
  if (!arguments) return std::nullopt;
  // A reply may well bring this process down: then it ends without a box or
  // a debugger, and the parent takes that as no reply.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(EndQuietly);
  ui::UniqueKernelHandle mapping(arguments->first);
  auto* shared = static_cast<ChildReply*>(
      MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, sizeof(ChildReply)));
  if (!shared) return 2;
  DWORD instance = 0;
  std::optional<std::string> reply;
  if (DdeInitializeW(&instance, IgnoreDdeCallback, APPCMD_CLIENTONLY | CBF_SKIP_ALLNOTIFICATIONS,
                     0) == DMLERR_NO_ERROR) {
    reply = RequestWindowInfo(instance, arguments->second, BrowserDdeClient::kReplyTimeoutMs);
    DdeUninitialize(instance);
  }
  if (reply && reply->size() <= kMaxWindowInfoReplyBytes) {
    std::memcpy(shared->bytes, reply->data(), reply->size());
    shared->length = static_cast<DWORD>(reply->size());
    shared->answered = 1;
  }
  UnmapViewOfFile(shared);
  return reply ? 0 : 1;
}

std::optional<std::string> RequestWindowInfoInChild(const std::string& service, DWORD timeoutMs) {
  SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
  ui::UniqueKernelHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, &inherited,
                                                    PAGE_READWRITE, 0, sizeof(ChildReply),
                                                    nullptr));
  if (!mapping) return std::nullopt;
  std::vector<wchar_t> exe(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (length == 0) return std::nullopt;
    if (length < exe.size()) break;
    exe.resize(exe.size() * 2);
  }
  // The service names are our own few words: nothing to quote in them.
  std::wstring command = L"\"" + std::wstring(exe.data()) + L"\" " + kBrowserRequestSwitch + L" " +
                         std::to_wstring(reinterpret_cast<UINT_PTR>(mapping.Get())) + L" " +
                         Widen(service);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(exe.data(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &child))
    return std::nullopt;
  ui::UniqueKernelHandle process(child.hProcess);
  ui::UniqueKernelHandle thread(child.hThread);
  if (WaitForSingleObject(child.hProcess, timeoutMs + kChildStartMs) != WAIT_OBJECT_0) {
    TerminateProcess(child.hProcess, 3);
    WaitForSingleObject(child.hProcess, 1000);
    return std::nullopt;
  }
  DWORD code = 1;
  GetExitCodeProcess(child.hProcess, &code);
  if (code != 0) return std::nullopt;
  const auto* shared = static_cast<const ChildReply*>(
      MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, sizeof(ChildReply)));
  if (!shared) return std::nullopt;
  std::optional<std::string> reply;
  // The child may have been anything by now: its length is checked again.
  if (shared->answered == 1 && shared->length <= kMaxWindowInfoReplyBytes)
    reply = std::string(shared->bytes, shared->length);
  UnmapViewOfFile(shared);
  return reply;
}

// ---- The DDE worker -------------------------------------------------------------

struct BrowserDdeClient::Shared {
  std::mutex lock;
  ui::UniqueKernelHandle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  std::string service;  // handed to the worker; empty once it took it
  bool busy = false;
  bool stop = false;
  std::optional<std::string> reply;
  ULONGLONG pausedUntil = 0;
};

// The worker waits for a request and then for the child that makes it.
DWORD WINAPI BrowserDdeClient::Work(void* parameter) {
  auto* handed = static_cast<std::shared_ptr<Shared>*>(parameter);
  const std::shared_ptr<Shared> shared = std::move(*handed);
  delete handed;
  for (;;) {
    WaitForSingleObject(shared->wake.Get(), INFINITE);
    std::string service;
    {
      std::lock_guard<std::mutex> hold(shared->lock);
      if (shared->stop) break;
      service.swap(shared->service);
    }
    if (service.empty()) continue;
    std::optional<std::string> reply = RequestWindowInfoInChild(service, kReplyTimeoutMs);
    std::lock_guard<std::mutex> hold(shared->lock);
    shared->busy = false;
    shared->reply = std::move(reply);
    if (!shared->reply) shared->pausedUntil = GetTickCount64() + kBackOffMs;
  }
  return 0;
}

BrowserDdeClient::BrowserDdeClient() : shared_(std::make_shared<Shared>()) {}

BrowserDdeClient::~BrowserDdeClient() {
  if (!thread_) return;
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->stop = true;
  }
  SetEvent(shared_->wake.Get());
  // A worker still inside a request ends within its timeout; one held
  // longer by a browser is left to finish on its own (it owns what it uses).
  WaitForSingleObject(thread_, 2 * kReplyTimeoutMs);
  CloseHandle(thread_);
}

bool BrowserDdeClient::Request(const std::string& service) {
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    if (shared_->busy || GetTickCount64() < shared_->pausedUntil) return false;
  }
  // The thread starts with the first request: most sessions never see a browser that answers DDE.
  if (!thread_) {
    auto* handed = new std::shared_ptr<Shared>(shared_);
    thread_ = CreateThread(nullptr, 0, Work, handed, 0, nullptr);
    if (!thread_) {
      delete handed;
      return false;
    }
  }
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->busy = true;
    shared_->service = service;
  }
  SetEvent(shared_->wake.Get());
  return true;
}

bool BrowserDdeClient::Busy() const {
  std::lock_guard<std::mutex> hold(shared_->lock);
  return shared_->busy;
}

std::optional<std::string> BrowserDdeClient::TakeReply() {
  std::lock_guard<std::mutex> hold(shared_->lock);
  return std::exchange(shared_->reply, std::nullopt);
}

// ---- Tracking ---------------------------------------------------------------------

BrowserTracker::BrowserTracker() : ieTitleMark_(ReadIETitleMark()) {}

void BrowserTracker::TakeReply() {
  // A reply whose address may not be kept leaves the last one in place.
  if (std::optional<std::string> reply = dde_.TakeReply())
    if (std::optional<std::string> address = StorableAddressFromWindowInfo(*reply))
      trackedBrowserURL_ = std::move(*address);
}

const std::string& BrowserTracker::TrackedBrowserURL() {
  TakeReply();
  return trackedBrowserURL_;
}

void BrowserTracker::Track(HWND foreground, HWND mainWindow, const std::string& altBrowserTitle) {
  TakeReply();
  if (!foreground || foreground == mainWindow) return;
  const std::string title = WholeTitle(foreground);
  const BrowserMarks marks{ieTitleMark_, altBrowserTitle};
  // No message runs during the listing, so no tick or capture can start
  // another one in the middle.
  if (IsAltBrowser(title, marks))
    trackedBrowserURL_ = ReadAltBrowserURL(ListWindows(), title, trackedBrowserURL_);
  const std::string service =
      DdeServiceFor(title, [foreground] { return ProcessExeName(foreground); }, marks);
  if (!service.empty()) dde_.Request(service);
}

}  // namespace capture::win
