// A status bar panel that keeps its own text, with a real status bar.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "ui/status_panel.h"
#include "ui/window.h"

namespace {

// Follows one panel's text through a real status bar: text set before Attach appears on attaching,
// and a Notice or a passing text covers it without changing Text(). When the Notice goes out of
// scope, the panel's current text returns, including one set while the notice was up.
TEST(StatusPanelTest, ANoticeGivesWayToThePanelsLatestText) {
  ui::UniqueWindow parent(CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 100,
                                          nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(parent);
  HWND bar = ui::CreateChild(STATUSCLASSNAMEW, L"", WS_VISIBLE, 0, parent.Get(), 1);
  // The first part ends at 100 pixels and -1 stretches the second to the right edge. The panel
  // under test is part 1, the second.
  const int parts[2] = {100, -1};
  SendMessageW(bar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
  auto shown = [bar] {
    wchar_t text[100] = L"";
    SendMessageW(bar, SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(text));
    return std::wstring(text);
  };

  ui::StatusPanel panel(1);
  panel.Show("kept before the bar exists");
  panel.Attach(bar);
  EXPECT_EQ(shown(), L"kept before the bar exists");
  {
    ui::StatusPanel::Notice notice(panel, "Working ...");
    EXPECT_EQ(shown(), L"Working ...");
    EXPECT_EQ(panel.Text(), "kept before the bar exists") << "a notice is not the panel's text";
  }
  EXPECT_EQ(shown(), L"kept before the bar exists");
  {
    ui::StatusPanel::Notice notice(panel, "Working ...");
    panel.Show("changed meanwhile");
  }
  EXPECT_EQ(shown(), L"changed meanwhile");

  // A passing text, such as a button's hint, and then the panel's own again.
  panel.ShowPassing("Hint of a button");
  EXPECT_EQ(shown(), L"Hint of a button");
  EXPECT_EQ(panel.Text(), "changed meanwhile");
  // An empty passing text ends the hint and brings back the panel's own text.
  panel.ShowPassing("");
  EXPECT_EQ(shown(), L"changed meanwhile");
}

}  // namespace
