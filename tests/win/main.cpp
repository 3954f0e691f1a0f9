// The Windows tests run on the GUI thread model of the program: an
// apartment-threaded OLE thread (the rich edit's clipboard and drag and drop
// need OLE) with the common controls registered.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <optional>

#include "capture/win/browser_tracker.h"

int main(int argc, char** argv) {
  // The browser tests' DDE requests run in a copy of this program.
  if (const std::optional<int> code = capture::win::RunBrowserRequestChild(GetCommandLineW()))
    return *code;
  const HRESULT ole = OleInitialize(nullptr);
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_BAR_CLASSES |
                                                      ICC_COOL_CLASSES | ICC_TAB_CLASSES |
                                                      ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (SUCCEEDED(ole)) OleUninitialize();
  return result;
}
