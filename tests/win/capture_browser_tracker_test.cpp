// The browser side of capture against a browser of our own (ddebrowser.exe,
// built beside the tests): DDE answered and unanswered, the address bar of a
// further browser, and the program file behind a window.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "capture/win/browser_tracker.h"
#include "text/win/wide.h"

namespace {

using capture::win::BrowserDdeClient;
using Clock = std::chrono::steady_clock;

constexpr char kAddress[] = "http://example.test/page";

// Runs the message loop until the condition holds or ms pass; the
// condition is asked once per turn (it may take what it looks at).
template <typename Condition>
bool PumpFor(int ms, Condition done) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  bool held = false;
  while (!(held = done()) && Clock::now() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(10);
  }
  return held;
}

// ddebrowser.exe with the given arguments, ended by its handle.
class Peer {
 public:
  explicit Peer(const std::wstring& arguments) {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path = exe;
    path = path.substr(0, path.find_last_of(L'\\') + 1) + L"ddebrowser.exe";
    std::wstring command = L"\"" + path + L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;  // its "ready" line is not ours to print
    if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &process_))
      return;
    PumpFor(10000, [this] { return (window_ = FindOwnWindow()) != nullptr; });
    // In its message loop, ready to answer.
    WaitForInputIdle(process_.hProcess, 5000);
  }
  ~Peer() {
    if (!process_.hProcess) return;
    TerminateProcess(process_.hProcess, 0);
    WaitForSingleObject(process_.hProcess, 5000);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  HWND Window() const { return window_; }

 private:
  HWND FindOwnWindow() const {
    for (HWND w = FindWindowExW(nullptr, nullptr, L"DdeBrowser", nullptr); w;
         w = FindWindowExW(nullptr, w, L"DdeBrowser", nullptr)) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      if (pid == process_.dwProcessId && IsWindowVisible(w)) return w;
    }
    return nullptr;
  }
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

TEST(BrowserDde, AnsweringBrowserGivesItsReply) {
  Peer peer(L"");
  ASSERT_TRUE(peer.Window());
  BrowserDdeClient client;
  const auto start = Clock::now();
  ASSERT_TRUE(client.Request("Netscape"));
  // One request at a time.
  EXPECT_FALSE(client.Request("Netscape"));
  std::optional<std::string> reply;
  ASSERT_TRUE(PumpFor(10000, [&] { return (reply = client.TakeReply()).has_value(); }));
  // Each request starts a process of its own.
  std::printf("[ measured ] answering browser: reply after %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         Clock::now() - start)
                                         .count()));
  EXPECT_EQ(*reply, std::string("\"") + kAddress + "\",\"Example Page\"");
  EXPECT_FALSE(client.TakeReply()) << "a reply is taken once";
  // After a reply the next request goes out at once.
  EXPECT_TRUE(client.Request("Netscape"));
}

TEST(BrowserDde, SilentBrowserOrNoneCostsTheCallerNothing) {
  Peer peer(L"--silent");
  ASSERT_TRUE(peer.Window());
  for (const char* service : {"Netscape", "NoSuchBrowserService"}) {
    BrowserDdeClient client;
    const auto start = Clock::now();
    ASSERT_TRUE(client.Request(service));
    const auto handedOver = Clock::now() - start;
    ASSERT_TRUE(PumpFor(10000, [&] { return !client.Busy(); })) << service;
    const auto failed = Clock::now() - start;
    using std::chrono::milliseconds;
    std::printf("[ measured ] %s: handed over in %lld ms, failed after %lld ms\n", service,
                static_cast<long long>(std::chrono::duration_cast<milliseconds>(handedOver).count()),
                static_cast<long long>(std::chrono::duration_cast<milliseconds>(failed).count()));
    EXPECT_FALSE(client.TakeReply()) << service;
    // A failure holds the next request back for a while.
    EXPECT_FALSE(client.Request(service)) << service;
  }
}

// A program answering in a browser's name may send anything. A reply longer
// than an address and a title is refused before it is copied (10 MB of one
// once brought the program down inside Wine), and the next request waits.
TEST(BrowserDde, AReplyBeyondItsBoundIsRefusedUnread) {
  for (const wchar_t* arguments : {L"--huge 10000000", L"--huge 70000"}) {
    SCOPED_TRACE(Narrow(arguments));
    Peer peer(arguments);
    ASSERT_TRUE(peer.Window());
    BrowserDdeClient client;
    ASSERT_TRUE(client.Request("Netscape"));
    ASSERT_TRUE(PumpFor(20000, [&] { return !client.Busy(); }));
    EXPECT_FALSE(client.TakeReply());
    EXPECT_FALSE(client.Request("Netscape"));
  }
  // Within the bound the reply comes whole, for the tracker to judge.
  Peer peer(L"--huge 60000");
  ASSERT_TRUE(peer.Window());
  BrowserDdeClient client;
  ASSERT_TRUE(client.Request("Netscape"));
  std::optional<std::string> reply;
  ASSERT_TRUE(PumpFor(20000, [&] { return (reply = client.TakeReply()).has_value(); }));
  EXPECT_EQ(reply->size(), std::string("\"http://huge.test/\",\"Example Page\"").size() + 60000);
}

TEST(BrowserTracker, AnAddressThatMayNotBeKeptLeavesTheLastOne) {
  // Control characters, and an address of 3,000 characters.
  for (const wchar_t* arguments : {L"--garbage", L"--huge 3000"}) {
    SCOPED_TRACE(Narrow(arguments));
    capture::win::BrowserTracker tracker;
    {
      Peer peer(L"http://tracked.test/a");
      ASSERT_TRUE(peer.Window());
      ASSERT_TRUE(PumpFor(10000, [&] {
        tracker.Track(peer.Window(), nullptr, "");
        return tracker.TrackedBrowserURL() == "http://tracked.test/a";
      }));
      // The request still out comes back while this browser is there: a
      // failed one would hold the next requests back for a while.
      PumpFor(1500, [] { return false; });
    }
    Peer peer(arguments);
    ASSERT_TRUE(peer.Window());
    // The peer does answer: its reply reaches a client of its own.
    BrowserDdeClient probe;
    ASSERT_TRUE(probe.Request("Netscape"));
    std::optional<std::string> reply;
    ASSERT_TRUE(PumpFor(10000, [&] { return (reply = probe.TakeReply()).has_value(); }));
    ASSERT_GT(reply->size(), 20u);
    // Ticks of the tracker for as long as a few replies take to come in.
    int ticks = 0;
    PumpFor(2500, [&] {
      tracker.Track(peer.Window(), nullptr, "");
      ++ticks;
      return false;
    });
    EXPECT_GT(ticks, 5);
    EXPECT_EQ(tracker.TrackedBrowserURL(), "http://tracked.test/a");
  }
}

TEST(BrowserTracker, FollowsTheForegroundBrowser) {
  Peer peer(L"http://tracked.test/a");
  ASSERT_TRUE(peer.Window());
  capture::win::BrowserTracker tracker;
  // The main window in front: nothing is asked.
  tracker.Track(peer.Window(), peer.Window(), "");
  Sleep(300);
  EXPECT_EQ(tracker.TrackedBrowserURL(), "");
  EXPECT_TRUE(PumpFor(10000, [&] {
    tracker.Track(peer.Window(), nullptr, "");
    return tracker.TrackedBrowserURL() == "http://tracked.test/a";
  }));
}

TEST(BrowserTracker, ReadsTheFurtherBrowsersAddressBar) {
  Peer peer(L"--altie \"Mosaic Page - Fireweasel\" http://alt.test/x..");
  ASSERT_TRUE(peer.Window());
  const std::vector<capture::ListedWindow> windows = capture::win::ListWindows();
  bool listed = false;
  for (std::size_t i = 0; i + 1 < windows.size(); ++i)
    listed |= windows[i].parent && windows[i].text == "Mosaic Page - Fireweasel" &&
              !windows[i + 1].parent && windows[i + 1].className == "Edit" &&
              windows[i + 1].text == "http://alt.test/x..";
  EXPECT_TRUE(listed);

  capture::win::BrowserTracker tracker;
  tracker.Track(peer.Window(), nullptr, "Fireweasel");
  EXPECT_EQ(tracker.TrackedBrowserURL(), "http://alt.test/x");
  // Another title: the address stays.
  tracker.Track(peer.Window(), nullptr, "Other Browser");
  EXPECT_EQ(tracker.TrackedBrowserURL(), "http://alt.test/x");
}

std::string LowerFileName(const std::string& path) {
  std::string name = path.substr(path.find_last_of('\\') + 1);
  for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return name;
}

TEST(BrowserProcessExeName, ProgramFileOfTheWindowsProcess) {
  HWND own = CreateWindowExW(0, L"Static", L"own", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
  ASSERT_TRUE(own);
  EXPECT_EQ(LowerFileName(capture::win::ProcessExeName(own)), "win_tests.exe");
  DestroyWindow(own);
  EXPECT_EQ(capture::win::ProcessExeName(own), "");
  Peer peer(L"--altie Elsewhere");
  ASSERT_TRUE(peer.Window());
  EXPECT_EQ(LowerFileName(capture::win::ProcessExeName(peer.Window())), "ddebrowser.exe");
  // Asked on every tick and every copy: what one asking costs.
  const auto start = Clock::now();
  for (int i = 0; i < 20; ++i) capture::win::ProcessExeName(peer.Window());
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  std::printf("[ measured ] ProcessExeName: %lld us a call\n",
              static_cast<long long>(us.count() / 20));
}

}  // namespace
