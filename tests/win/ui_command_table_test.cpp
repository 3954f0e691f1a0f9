// The command table with real menus and a real toolbar: what runs, and what
// menus and buttons show of the model.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "ui/command_table.h"
#include "ui/menu.h"
#include "ui/window.h"

namespace {

// Checks that one table of commands decides what runs and what menus and toolbars show. Each test
// passes a Model to TableFor, whose callbacks change and read that model, so a test can flip a
// flag and ask the same table again. ShowIn copies the current state to a menu or toolbar, and the
// tests read it back from the control itself. The model must outlive the table, because the
// callbacks refer to it.
constexpr int kSwitch = 100;    // a checked switch, always enabled
constexpr int kSelected = 101;  // enabled while something is selected
constexpr int kNotBuilt = 102;  // in the menu, registered by nobody

struct Model {
  bool on = false;
  bool selected = false;
  // Ids in the order their actions ran, so both a wrong order and an unwanted run show.
  std::vector<int> ran;
};

ui::CommandTable TableFor(Model& model) {
  ui::CommandTable table;
  // The null third entry means no condition, so the switch is always enabled; the last one
  // supplies its check mark.
  table.Add({kSwitch, [&model] { model.on = !model.on; model.ran.push_back(kSwitch); }, nullptr,
             [&model] { return model.on; }});
  // Has a condition for being enabled but no check callback, so it never shows as checked.
  table.Add({kSelected, [&model] { model.ran.push_back(kSelected); },
             [&model] { return model.selected; }});
  return table;
}

struct ItemState {
  bool enabled;
  bool checked;
};

// Looks the item up by id, which also searches sub-menus. A missing item gives all bits set: the
// expectation fails, and the item would read as disabled and checked.
ItemState StateOf(HMENU menu, int id) {
  const UINT state = GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND);
  EXPECT_NE(state, static_cast<UINT>(-1)) << id;
  // Either bit alone makes the item count as disabled.
  return {!(state & (MF_GRAYED | MF_DISABLED)), (state & MF_CHECKED) != 0};
}

TEST(CommandTableTest, OnlyRegisteredEnabledCommandsRunAndEachRunRefreshesTheViews) {
  Model model;
  ui::CommandTable table = TableFor(model);
  int refreshes = 0;
  table.AddView([&refreshes] { ++refreshes; });

  // Both refusals, an unknown id and a disabled command, must leave the views and the model
  // untouched.
  EXPECT_FALSE(table.Run(kNotBuilt));
  EXPECT_FALSE(table.Run(kSelected)) << "nothing selected";
  EXPECT_EQ(refreshes, 0);
  EXPECT_TRUE(model.ran.empty());

  // The condition is evaluated anew on each run, so the same table now accepts the command without
  // being rebuilt.
  model.selected = true;
  EXPECT_TRUE(table.Run(kSelected));
  EXPECT_TRUE(table.Run(kSwitch));
  EXPECT_EQ(model.ran, (std::vector<int>{kSelected, kSwitch}));
  EXPECT_EQ(refreshes, 2);
  EXPECT_TRUE(table.Checked(kSwitch)) << "the switch's state is the model's";
  EXPECT_FALSE(table.Enabled(kNotBuilt));
  EXPECT_FALSE(table.Checked(kNotBuilt));

  // The action is valid here, so the taken id alone is the reason to refuse. In the next check the
  // id is free and the missing action is the reason.
  EXPECT_THROW(table.Add({kSwitch, [] {}}), std::logic_error) << "an id taken twice";
  EXPECT_THROW(table.Add({kNotBuilt, nullptr}), std::logic_error) << "a command doing nothing";
}

TEST(CommandTableTest, MenusShowTheModelNotWhatTheyHeld) {
  Model model;
  const ui::CommandTable table = TableFor(model);
  ui::UniqueMenu menu(ui::BuildPopupMenu({
      {kNotBuilt, "&Later", "", {}},
      ui::Separator(),
      {0, "&Sub", "", {{kSwitch, "S&witch", "", {}}, {kSelected, "&Selected", "", {}}}},
  }));
  // Whatever the menu says now is overwritten by the model.
  CheckMenuItem(menu.Get(), kSelected, MF_BYCOMMAND | MF_CHECKED);
  // This item starts with a check mark although no command stands behind it, so finding it
  // unchecked later proves that ShowIn clears unregistered items too.
  CheckMenuItem(menu.Get(), kNotBuilt, MF_BYCOMMAND | MF_CHECKED);

  // The switch goes off, on, off, so the check mark has to be removed as well as set.
  const struct {
    bool on, selected;
  } cases[] = {{false, false}, {true, true}, {false, true}};
  for (const auto& c : cases) {
    model.on = c.on;
    model.selected = c.selected;
    table.ShowIn(menu.Get());
    const ItemState notBuilt = StateOf(menu.Get(), kNotBuilt);
    const ItemState toggle = StateOf(menu.Get(), kSwitch);
    const ItemState selected = StateOf(menu.Get(), kSelected);
    EXPECT_FALSE(notBuilt.enabled);
    EXPECT_FALSE(notBuilt.checked);
    EXPECT_TRUE(toggle.enabled);
    EXPECT_EQ(toggle.checked, c.on) << "in a sub-menu too";
    EXPECT_EQ(selected.enabled, c.selected);
    EXPECT_FALSE(selected.checked);
  }
}

TEST(CommandTableTest, ToolbarButtonsFollowTheirCommands) {
  ui::UniqueWindow parent(CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 100,
                                          nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(parent);
  HWND bar = ui::CreateChild(TOOLBARCLASSNAMEW, L"", WS_VISIBLE | TBSTYLE_FLAT, 0, parent.Get(), 1);
  // The toolbar has to know the structure size before buttons are added.
  SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  TBBUTTON buttons[3]{};
  const int ids[3] = {kSwitch, kSelected, kNotBuilt};
  for (int i = 0; i < 3; ++i) {
    buttons[i].idCommand = ids[i];
    buttons[i].iBitmap = I_IMAGENONE;
    // All three start enabled, so the unregistered button is only disabled if ShowIn does it.
    buttons[i].fsState = TBSTATE_ENABLED;
    buttons[i].fsStyle = BTNS_BUTTON;
  }
  SendMessageW(bar, TB_ADDBUTTONSW, 3, reinterpret_cast<LPARAM>(buttons));

  Model model;
  const ui::CommandTable table = TableFor(model);
  auto enabled = [bar](int id) { return SendMessageW(bar, TB_ISBUTTONENABLED, id, 0) != 0; };
  // Going back to false shows that a button is disabled again, not just enabled once.
  for (bool selected : {false, true, false}) {
    model.selected = selected;
    table.ShowIn(bar, {kSwitch, kSelected, kNotBuilt});
    EXPECT_TRUE(enabled(kSwitch));
    EXPECT_EQ(enabled(kSelected), selected);
    EXPECT_FALSE(enabled(kNotBuilt));
  }
}

}  // namespace
