// Program entry: single instance, splash, the main window and its message loop.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <memory>
#include <optional>

#include "app/win/frm_main.h"
#include "app/win/frm_splash.h"
#include "capture/win/browser_tracker.h"
#include "platform/win/folders.h"
#include "platform/win/registry.h"
#include "text/win/wide.h"
#include "ui/window.h"

namespace {

// OLE (an apartment-threaded COM thread) for the picture decoder, the web
// browser, the rich edits' clipboard commands and drag and drop; released
// at exit.
struct OleApartment {
  OleApartment() { OleInitialize(nullptr); }
  ~OleApartment() { OleUninitialize(); }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // This program started again to ask a browser for its page, and nothing else.
  if (const std::optional<int> code = capture::win::RunBrowserRequestChild(GetCommandLineW()))
    return *code;

  // 1, 2. One instance per user: a second one asks the first to show itself.
  const UINT activationMessage = RegisterWindowMessageW(L"Stashling_Activate_Message");
  ui::UniqueKernelHandle mutex(CreateMutexW(nullptr, TRUE, L"Stashling_Single_Instance"));
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    // Let the running instance take the foreground when it gets the message.
    AllowSetForegroundWindow(ASFW_ANY);
    PostMessageW(HWND_BROADCAST, activationMessage, 0, 0);
    return 0;
  }

  // 3. Initialise.
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES |
                                            ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  OleApartment ole;
  const std::string exeFolder = platform::win::ExeFolder();

  // 4. Splash, unless switched off.
  std::unique_ptr<app::TfrmSplash> splash;
  if (platform::win::WinSettingsRegistry().ReadString("SplashScreen4").value_or("") != "N") {
    splash = std::make_unique<app::TfrmSplash>(exeFolder);
    splash->ShowNow();
  }

  // 5. The main window; its creation sequence runs now.
  std::unique_ptr<app::TfrmMain> main;
  try {
    main = std::make_unique<app::TfrmMain>(
        app::StartupContext{exeFolder, Narrow(GetCommandLineW()), activationMessage, splash.get()});
  } catch (...) {
    ui::HandleCurrentException(nullptr);
    return 1;
  }
  splash.reset();
  main->Start();

  // 6. The message loop, with the application-wide hook in front.
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (main->PreTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // 7. The mutex is closed as it goes out of scope.
  return 0;
}
