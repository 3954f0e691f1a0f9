// Keeps track of the page shown in the foreground browser, twice a second
// on Timer1, so that a capture can name the page a copy came from.
//
// Browsers answer DDE's "WWW_GetWindowInfo" to a process of our own, waited
// for on a thread of our own: a browser that takes the conversation and
// never answers, or answers with anything at all, costs that process its
// request, never the GUI thread (capture and hotkeys go on). The address
// found is taken over on the GUI thread, at the next tick or capture. The
// further browser of "AltIE" is read from its child windows on the GUI
// thread, without letting any message run in the middle.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/browser_url.h"

namespace capture::win {

// IETitleMark: "Window Title" of HKLM "Software\Microsoft\Internet
// Explorer\Main", or the default title.
std::string ReadIETitleMark();

// The executable file of the process that owns the window: the snapshot's
// file name, or, for a name without a folder, the program's "App Paths"
// entry when it has one. Empty when the window or its process is gone.
std::string ProcessExeName(HWND window);

// Every top-level window and each of its children that has text, in the
// system's order. Texts come from the stored window text, or for windows
// without one from WM_GETTEXT sent with a short timeout and without letting
// other messages in, so a hung window cannot hold us and no capture runs in
// the middle.
std::vector<ListedWindow> ListWindows();

// Asks browsers for their page over DDE, one request at a time, from a
// worker thread. Each request runs in a process of its own (this program,
// started with kBrowserRequestSwitch): under Wine a reply of megabytes is
// copied below the receiving thread's stack, over whatever memory lies
// there, before any DDE call returns, so no check of ours could come first.
// A child that crashes or hangs costs nothing but its request.
class BrowserDdeClient {
 public:
  // The longest wait for a reply, and the pause after a request failed
  // before the next one is made.
  static constexpr DWORD kReplyTimeoutMs = 1500;
  static constexpr DWORD kBackOffMs = 5000;

  BrowserDdeClient();
  ~BrowserDdeClient();
  BrowserDdeClient(const BrowserDdeClient&) = delete;
  BrowserDdeClient& operator=(const BrowserDdeClient&) = delete;

  // Hands the request for the service to the worker; false, and nothing
  // done, while a request is in flight or during the pause after a failure.
  bool Request(const std::string& service);
  // True while a request has not come back.
  bool Busy() const;
  // The reply of the last finished request, once; nullopt while it runs,
  // when it failed, or when it was taken already.
  std::optional<std::string> TakeReply();

 private:
  struct Shared;
  static DWORD WINAPI Work(void* shared);
  std::shared_ptr<Shared> shared_;
  HANDLE thread_ = nullptr;
};

// The child's switch: `<program> --ask-browser <mapping handle> <service>`.
inline constexpr wchar_t kBrowserRequestSwitch[] = L"--ask-browser";

// The child's part, for the entry of every program that runs
// BrowserDdeClient: when the command line is a request's, makes it and
// hands the reply over in the inherited mapping, and gives the exit code;
// nullopt for any other command line.
std::optional<int> RunBrowserRequestChild(const wchar_t* commandLine);

// The parent's part: the reply as RequestWindowInfo gives it, from a child
// started for the request and waited for at most timeoutMs beyond the
// reply's own timeout; nullopt when it fails, crashes or takes longer.
std::optional<std::string> RequestWindowInfoInChild(const std::string& service, DWORD timeoutMs);

// The DDE request itself, on the calling thread's DDEML client instance:
// the reply to "WWW_GetWindowInfo" / "0xFFFFFFFF" as text, or nullopt when
// the service does not take the conversation, no reply comes in time, or
// the reply is longer than kMaxWindowInfoReplyBytes (then it is not read).
std::optional<std::string> RequestWindowInfo(DWORD ddeInstance, const std::string& service,
                                             DWORD timeoutMs);

class BrowserTracker {
 public:
  BrowserTracker();

  // One tick of Timer1 with the foreground window; nothing while the main
  // window is the foreground one.
  void Track(HWND foreground, HWND mainWindow, const std::string& altBrowserTitle);
  // The page address last obtained from a browser; empty until one answers.
  const std::string& TrackedBrowserURL();

 private:
  void TakeReply();

  std::string trackedBrowserURL_;
  std::string ieTitleMark_;
  BrowserDdeClient dde_;
};

}  // namespace capture::win
