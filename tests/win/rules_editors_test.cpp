// The rule list, the rule editor and the list editor, driven through their
// controls from a timer inside their own modal loops, the way a user would
// fill them in. Message boxes are answered through the dialog seam.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app_win_fixtures.h"
#include "categories/category_tree.h"
#include "rules/rule_editing.h"
#include "rules/win/rule_editors.h"
#include "store/database.h"
#include "text/win/wide.h"
#include "ui/dialogs.h"

namespace {

namespace ids = rules::win::ids;
using categories::MakeNode;
using categories::NodeIcon;

// Tests describe what a user does as steps, each tied to a dialog by its caption. Run opens the
// modal rule list and blocks in it; a thread timer fires inside that loop, and Tick finds the
// dialog the next step names and hands it to the step. A click that opens another dialog blocks in
// turn while later steps run in the nested loop, so steps are listed in the order the dialogs come
// to the front. The outcome is then read from the database. These captions have to match the
// window titles exactly.
constexpr char kList[] = "Rules / Filters";
constexpr char kEditor[] = "Edit Rule";
constexpr char kPairs[] = "Advanced String Replacement";

// Stands in for the owner of the categories. Its tree has the root with id 0, Inbox 1, Work 2 with
// Calls 4 inside it, and Trash 3; the tests find these ids again in the target column of saved
// rules. AddCategory records its arguments and leaves the tree as it is, so a new category shows
// up in a dialog only if the editor puts it there.
class FakeHost : public rules::win::RuleEditorHost {
 public:
  FakeHost() {
    categories::TreeNode root = MakeNode("Stashling", 0, 0, NodeIcon::Root);
    root.children.push_back(MakeNode("Inbox", 1, 0, NodeIcon::Default));
    categories::TreeNode work = MakeNode("Work", 2, 0, NodeIcon::Normal);
    work.children.push_back(MakeNode("Calls", 4, 2, NodeIcon::Normal));
    // push_back copies the node, so Calls has to be inside work before this line.
    root.children.push_back(work);
    root.children.push_back(MakeNode("Trash", 3, 0, NodeIcon::Trash));
    tree.push_back(root);
  }
  categories::NodeList CategoryTree() override { return tree; }
  std::optional<std::int64_t> AddCategory(std::int64_t parentId, const std::string& name) override {
    added.push_back({parentId, name});
    return nextId;
  }

  categories::NodeList tree;
  std::vector<std::pair<std::int64_t, std::string>> added;
  std::optional<std::int64_t> nextId = 100;
};

// ---- Driving the dialogs ----------------------------------------------------

// Each step runs once the dialog with its caption is the one taking input.
struct Step {
  const char* caption;
  std::function<void(HWND dialog)> act;
};

// One run's progress, shared by Run and Tick. next is the step to run and is counted up before
// that step starts; ticks counts over the whole script and not per step; timedOut stops Tick once
// the script has been given up.
struct Script {
  std::vector<Step> steps;
  std::size_t next = 0;
  int ticks = 0;
  bool timedOut = false;
};
// A timer callback gets no pointer of the caller's, so the running script is reached through this.
// It points into Run's stack frame and is null between runs.
Script* gScript = nullptr;

std::string Text(HWND hwnd) {
  wchar_t buffer[1024] = {};
  GetWindowTextW(hwnd, buffer, 1024);
  return Narrow(buffer);
}

struct Found {
  std::string caption;
  HWND dialog = nullptr;
};

// #32770 is the system's window class for dialogs. The enabled check picks the one in front: a
// modal dialog disables its owner, so the rule list does not match while the rule editor is open
// over it. Returning FALSE ends the enumeration at the first match.
BOOL CALLBACK MatchDialog(HWND hwnd, LPARAM param) {
  auto* found = reinterpret_cast<Found*>(param);
  wchar_t className[32] = {};
  GetClassNameW(hwnd, className, 32);
  if (std::wstring(className) == L"#32770" && Text(hwnd) == found->caption &&
      IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
    found->dialog = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND FindDialog(const std::string& caption) {
  Found found{caption};
  EnumThreadWindows(GetCurrentThreadId(), &MatchDialog, reinterpret_cast<LPARAM>(&found));
  return found.dialog;
}

// Runs on the test's own thread, from whichever modal loop is dispatching, and may be entered
// again while an earlier call is still inside its step. At 15 ms a tick, 500 ticks are about seven
// and a half seconds for the script.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (!gScript || gScript->timedOut) return;
  if (++gScript->ticks > 500) {  // a step that never came: close whatever is open
    gScript->timedOut = true;
    // Innermost first, because FindDialog skips a disabled owner until the dialog over it has
    // ended.
    for (const char* caption : {kPairs, kEditor, kList}) {
      if (HWND dialog = FindDialog(caption)) EndDialog(dialog, IDCANCEL);
    }
    return;
  }
  if (gScript->next >= gScript->steps.size()) return;
  HWND dialog = FindDialog(gScript->steps[gScript->next].caption);
  // Not open yet, or still behind another dialog: the next tick tries again.
  if (!dialog) return;
  // The step may open a nested dialog whose loop runs the next steps.
  const std::size_t index = gScript->next++;
  // next is already past this step; were it counted up afterwards, a tick in the nested loop would
  // start the same step again.
  gScript->steps[index].act(dialog);
}

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

// The click is sent, not posted, so the call returns after the button's handler has finished. If
// that handler opens a modal dialog, the rest of the step waits until it has closed.
void Click(HWND dialog, int id) { SendMessageW(Item(dialog, id), BM_CLICK, 0, 0); }

// The lines a text box shows, as the user reads them.
std::vector<std::string> Lines(HWND box) {
  std::vector<std::string> lines;
  // A text that ends with a break has an empty line after it, so two entries with a break after
  // each count as three lines.
  const int count = static_cast<int>(SendMessageW(box, EM_GETLINECOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t buffer[256] = {};
    buffer[0] = 255;  // EM_GETLINE reads the buffer's size from its first character
    // EM_GETLINE writes no terminator, so the returned length says where the line ends.
    const LRESULT length =
        SendMessageW(box, EM_GETLINE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
    lines.push_back(Narrow(std::wstring(buffer, static_cast<std::size_t>(length))));
  }
  return lines;
}

// The box's text replaced as a paste over all of it would: a multi-line box
// tells its dialog of a change by WM_SETTEXT no more than Windows' does.
void Type(HWND dialog, int id, const std::string& text) {
  HWND box = Item(dialog, id);
  SendMessageW(box, EM_SETSEL, 0, -1);
  SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(Widen(text).c_str()));
}

// CB_SETCURSEL tells the dialog nothing, so the notification a user's choice would cause is sent
// by hand. Index -1 clears the choice.
void Choose(HWND dialog, int id, int index) {
  SendMessageW(Item(dialog, id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(Item(dialog, id)));
}

int Chosen(HWND dialog, int id) {
  return static_cast<int>(SendMessageW(Item(dialog, id), CB_GETCURSEL, 0, 0));
}

bool Checked(HWND dialog, int id) {
  return SendMessageW(Item(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}
bool Visible(HWND dialog, int id) { return IsWindowVisible(Item(dialog, id)) != FALSE; }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(Item(dialog, id)) != FALSE; }
// GetFocus knows the calling thread's windows, which is enough because the steps run on the
// dialogs' thread.
bool Focused(HWND dialog, int id) { return GetFocus() == Item(dialog, id); }

struct HintSearch {
  HWND dialog, control;
  std::string text;
};

// Window enumeration callbacks are stdcall on 32-bit Windows, which a lambda is not.
BOOL CALLBACK FindHint(HWND hwnd, LPARAM param) {
  auto* s = reinterpret_cast<HintSearch*>(param);
  wchar_t className[64] = {};
  GetClassNameW(hwnd, className, 64);
  if (std::wstring(className) != TOOLTIPS_CLASSW || GetWindow(hwnd, GW_OWNER) != s->dialog)
    return TRUE;
  wchar_t buffer[128] = {};
  TOOLINFOW tool{};
  // The structure's size without its last member, which older common control libraries accept
  // where they refuse the full size.
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = s->dialog;
  // The tool is looked up by the pair of dialog and control handle. A tooltip window that does not
  // know the pair leaves the buffer empty, and the search goes on.
  tool.uId = reinterpret_cast<UINT_PTR>(s->control);
  tool.lpszText = buffer;
  SendMessageW(hwnd, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
  s->text = Narrow(buffer);
  return s->text.empty();  // other controls (the tree) have tooltip windows too
}

// The tooltip text the dialog's tooltip window holds for the control.
std::string Hint(HWND dialog, int id) {
  HintSearch search{dialog, Item(dialog, id), ""};
  EnumThreadWindows(GetCurrentThreadId(), &FindHint, reinterpret_cast<LPARAM>(&search));
  return search.text;
}

// LB_SETCURSEL sends no notification, so the buttons have to read the selection when they are
// clicked.
void SelectRule(HWND dialog, int row) {
  SendMessageW(Item(dialog, ids::lstRules), LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

std::vector<std::string> ListedRules(HWND dialog) {
  HWND list = Item(dialog, ids::lstRules);
  std::vector<std::string> names;
  const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t buffer[256] = {};
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buffer));
    names.push_back(Narrow(buffer));
  }
  return names;
}

int SelectedRule(HWND dialog) {
  return static_cast<int>(SendMessageW(Item(dialog, ids::lstRules), LB_GETCURSEL, 0, 0));
}

std::string TreeText(HWND tree, HTREEITEM item) {
  wchar_t buffer[128] = {};
  TVITEMW data{};
  data.mask = TVIF_TEXT;
  data.hItem = item;
  data.pszText = buffer;
  data.cchTextMax = 128;
  TreeView_GetItem(tree, &data);
  return Narrow(buffer);
}

// Depth first: an item, then its children, then its next sibling, and the first match wins. For
// "Calls" it looks at Stashling, Inbox, Work and then Calls, before it gets to Trash. A null item
// skips the loop, which ends the recursion below a leaf and covers an empty tree.
HTREEITEM FindTreeItem(HWND tree, HTREEITEM item, const std::string& name) {
  for (; item; item = TreeView_GetNextSibling(tree, item)) {
    if (TreeText(tree, item) == name) return item;
    if (HTREEITEM inner = FindTreeItem(tree, TreeView_GetChild(tree, item), name)) return inner;
  }
  return nullptr;
}

void SelectCategory(HWND dialog, const std::string& name) {
  HWND tree = Item(dialog, ids::etCategories);
  TreeView_SelectItem(tree, FindTreeItem(tree, TreeView_GetRoot(tree), name));
}

std::string SelectedCategory(HWND dialog) {
  HWND tree = Item(dialog, ids::etCategories);
  HTREEITEM item = TreeView_GetSelection(tree);
  return item ? TreeText(tree, item) : "";
}

std::vector<std::pair<std::string, std::string>> Pairs(HWND dialog) {
  HWND list = Item(dialog, ids::lstSrchRep);
  std::vector<std::pair<std::string, std::string>> rows;
  const int count = ListView_GetItemCount(list);
  for (int i = 0; i < count; ++i) {
    wchar_t search[256] = {}, replacement[256] = {};
    ListView_GetItemText(list, i, 0, search, 256);
    ListView_GetItemText(list, i, 1, replacement, 256);
    rows.push_back({Narrow(search), Narrow(replacement)});
  }
  return rows;
}

void SelectPair(HWND dialog, int row) {
  ListView_SetItemState(Item(dialog, ids::lstSrchRep), row, LVIS_SELECTED, LVIS_SELECTED);
}

// Each test gets a database with newly created tables and a host of its own. messages_ grows over
// all the runs of a test, as Run does not clear it.
class RulesEditors : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.Open(folder_.Sub("stashling.db3"));
    store::CreateTables(db_);
  }

  // Shows the rule list and runs the steps; message boxes are answered OK
  // and recorded.
  void Run(std::vector<Step> steps, HWND owner = nullptr) {
    Script script;
    script.steps = std::move(steps);
    // A request of kind "input" asks for a category name and gets categoryAnswer_, where an empty
    // string stands for Cancel; it is not recorded in messages_. The answer is read at the moment
    // of the request, so a step can change it before its click.
    ui::SetDialogResponder([this](const ui::DialogRequest& request) -> std::optional<int> {
      if (request.kind == "input") {
        if (request.answer) *request.answer = categoryAnswer_;
        return categoryAnswer_.empty() ? IDCANCEL : IDOK;
      }
      messages_.push_back(request.text);
      return IDOK;
    });
    gScript = &script;
    // A timer without a window is dispatched by whatever message loop the thread is in, so it goes
    // on ticking in nested dialogs.
    const UINT_PTR timer = SetTimer(nullptr, 0, 15, &Tick);
    // Blocks until the list closes. After it the timer is stopped before gScript is cleared and
    // script goes out of scope, and the responder is removed because it holds a pointer to this
    // fixture.
    rules::win::ShowRuleList(owner, db_, host_);
    KillTimer(nullptr, timer);
    gScript = nullptr;
    ui::SetDialogResponder(nullptr);
    EXPECT_FALSE(script.timedOut) << "stopped before step " << script.next;
    // A list that closed too early would leave steps unrun, and the expectations inside them would
    // go unchecked without a word.
    EXPECT_EQ(script.next, script.steps.size());
  }

  // Rows come as text in the table's column order: the name, the first field, operation and value,
  // the same three for the second condition, then 0 for neither, 1 for And or 2 for Or, then the
  // target category. The last two columns are the search and replacement lists. A dash is stored
  // where no field or operation applies.
  std::vector<std::vector<std::string>> Rules() {
    std::vector<std::vector<std::string>> rows;
    store::Statement query = db_.Prepare("SELECT * FROM RULES ORDER BY Name");
    while (query.Step()) {
      std::vector<std::string> row;
      for (int i = 0; i < query.ColumnCount(); ++i) row.push_back(query.ColumnText(i));
      rows.push_back(row);
    }
    return rows;
  }

  void AddRule(const std::vector<std::string>& columns) {
    store::Statement insert = db_.Prepare("INSERT INTO RULES VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (int i = 0; i < 13; ++i) insert.BindText(i + 1, columns[i]);
    insert.Step();
  }

  std::string Order() { return store::ReadSetting(db_, "RuleSeq"); }

  // Declared before db_ and so destroyed after it: the database object is gone before the folder
  // its file lies in.
  win_test::TempFolder folder_;
  store::Database db_;
  FakeHost host_;
  std::vector<std::string> messages_;
  std::string categoryAnswer_;
};

void CloseBox(HWND dialog) { SendMessageW(dialog, WM_CLOSE, 0, 0); }

// One session creates two rules, reorders them and renames one; a second session opens the same
// database and deletes. The order is checked in the list, in the stored setting and across the
// rename.
TEST_F(RulesEditors, CreateEditReorderAndDelete) {
  Run({
      {kList,
       [](HWND d) {
         EXPECT_EQ(Text(Item(d, ids::btnNew)), "New");
         EXPECT_EQ(Text(Item(d, ids::btnEdit)), "Edit");
         EXPECT_EQ(Text(Item(d, ids::btnDelete)), "Delete");
         EXPECT_EQ(Text(Item(d, ids::grpOrder)), "Order : ");
         EXPECT_EQ(Text(Item(d, IDOK)), "OK");
         EXPECT_TRUE(ListedRules(d).empty());
         Click(d, ids::btnNew);
       }},
      {kEditor,
       [](HWND d) {
         // A new rule: everything empty, Transfer on, the tree expanded.
         EXPECT_TRUE(Focused(d, ids::txtName));
         EXPECT_EQ(Chosen(d, ids::cboField), -1);
         EXPECT_TRUE(Checked(d, ids::chkTransfer));
         EXPECT_FALSE(Checked(d, ids::chkIgnore) || Checked(d, ids::chkAnd) ||
                      Checked(d, ids::chkOr) || Checked(d, ids::chkPrompt));
         EXPECT_TRUE(Visible(d, ids::etCategories));
         EXPECT_FALSE(Enabled(d, ids::cboField2));
         EXPECT_EQ(SelectedCategory(d), "");
         EXPECT_EQ(Text(Item(d, ids::btnExpandLists)), ">>");
         EXPECT_EQ(Hint(d, ids::btnExpandLists), "Expand...");
         HWND tree = Item(d, ids::etCategories);
         HTREEITEM work = FindTreeItem(tree, TreeView_GetRoot(tree), "Work");
         EXPECT_TRUE(TreeView_GetItemState(tree, work, TVIS_EXPANDED) & TVIS_EXPANDED);
         Type(d, ids::txtName, "Phones");
         Choose(d, ids::cboField, 0);
         Choose(d, ids::cboOp, 0);
         Type(d, ids::txtValue, "tel");
         SelectCategory(d, "Calls");
         Type(d, ids::txtRepSrc, "(\\d{3})-(\\d{4})");  // typing ticks Replace
         Type(d, ids::txtRepNew, "$1 $2");
         Click(d, IDOK);
       }},
      {kList, [](HWND d) { Click(d, ids::btnNew); }},
      {kEditor,
       [](HWND d) {
         Type(d, ids::txtName, "Images");
         // Field 6 is one that takes no operation or value, so the rule can be saved without
         // either.
         Choose(d, ids::cboField, 6);
         Click(d, ids::chkIgnore);
         Click(d, IDOK);
       }},
      {kList,
       [](HWND d) {
         EXPECT_EQ(ListedRules(d), (std::vector<std::string>{"Phones", "Images"}));
         SelectRule(d, 1);
         Click(d, ids::btnUp);
         EXPECT_EQ(ListedRules(d), (std::vector<std::string>{"Images", "Phones"}));
         EXPECT_EQ(SelectedRule(d), 0);
         EXPECT_TRUE(Focused(d, ids::lstRules));
         Click(d, ids::btnUp);  // the first entry stays
         EXPECT_EQ(SelectedRule(d), 0);
         SelectRule(d, 1);
         Click(d, ids::btnDown);  // the last entry stays
         EXPECT_EQ(ListedRules(d), (std::vector<std::string>{"Images", "Phones"}));
         // SelectRule makes no double click, so the notification is sent by hand. Row 1 is still
         // selected, so this opens Phones.
         SendMessageW(d, WM_COMMAND, MAKEWPARAM(ids::lstRules, LBN_DBLCLK),
                      reinterpret_cast<LPARAM>(Item(d, ids::lstRules)));
       }},
      {kEditor,
       [](HWND d) {
         EXPECT_EQ(Text(Item(d, ids::txtName)), "Phones");
         EXPECT_EQ(Chosen(d, ids::cboField), 0);
         EXPECT_EQ(Chosen(d, ids::cboOp), 0);
         EXPECT_EQ(Text(Item(d, ids::txtValue)), "tel");
         EXPECT_EQ(SelectedCategory(d), "Calls");
         EXPECT_TRUE(Checked(d, ids::chkRep));
         EXPECT_EQ(Text(Item(d, ids::txtRepSrc)), "(\\d{3})-(\\d{4})");
         Type(d, ids::txtName, "Phone numbers");
         Click(d, IDOK);
       }},
      {kList,
       [](HWND d) {
         EXPECT_EQ(ListedRules(d), (std::vector<std::string>{"Images", "Phone numbers"}));
         EXPECT_EQ(SelectedRule(d), 1);
         CloseBox(d);  // the order is written however the list closes
       }},
  });
  EXPECT_EQ(Order(), "Images\r\nPhone numbers\r\n");
  // Images is ignored, so its target is empty; Phone numbers has the id of Calls, 4. The rows come
  // sorted by name, whatever the list order.
  EXPECT_EQ(Rules(), (std::vector<std::vector<std::string>>{
                         {"Images", "6", "-", "", "-", "-", "", "0", "", "0", "", "", ""},
                         {"Phone numbers", "0", "0", "tel", "-", "-", "", "0", "4", "0", "",
                          "(\\d{3})-(\\d{4})", "$1 $2"}}));

  Run({
      {kList,
       [this](HWND d) {
         Click(d, ids::btnDelete);  // nothing selected: nothing happens
         EXPECT_EQ(Rules().size(), 2u);
         SelectRule(d, 0);
         Click(d, ids::btnDelete);
         EXPECT_EQ(ListedRules(d), (std::vector<std::string>{"Phone numbers"}));
         EXPECT_EQ(Rules().size(), 1u);  // at once
         Click(d, IDOK);
       }},
  });
  EXPECT_EQ(Order(), "Phone numbers\r\n");
  EXPECT_TRUE(messages_.empty());
}

TEST_F(RulesEditors, RefusedSavesKeepTheEditorOpenWithEverythingTyped) {
  AddRule({"a", "0", "0", "x", "-", "-", "", "0", "1", "0", "", "", ""});
  AddRule({"b", "1", "2", "y", "-", "-", "", "0", "2", "0", "", "", ""});
  store::WriteSetting(db_, "RuleSeq", "a\r\nb\r\n");
  // Each entry changes the editor on top of what the entries before it left, so one reason for
  // refusal is removed and the next appears. The order of the entries matters.
  const struct {
    const char* what;
    std::function<void(HWND)> edit;
    const char* message;
    int focus;
  } refusals[] = {
      {"blank name", [](HWND d) { Type(d, ids::txtName, "   "); }, rules::kEnterNameMessage,
       ids::txtName},
      {"no operation",
       [](HWND d) {
         Type(d, ids::txtName, "b");
         Choose(d, ids::cboField, 0);
         Choose(d, ids::cboOp, -1);
       },
       rules::kSelectOperationMessage, ids::cboOp},
      {"Or without a second field",
       [](HWND d) {
         Choose(d, ids::cboOp, 1);
         Click(d, ids::chkOr);
       },
       rules::kSelectSecondFieldMessage, ids::cboField2},
      {"no second operation", [](HWND d) { Choose(d, ids::cboField2, 2); },
       rules::kSelectSecondOperationMessage, ids::cboOp2},
      {"bad pattern",
       [](HWND d) {
         // Field 5 needs no operation, which settles the refusal before it. The text then has two
         // entries, "ok" and "(ab", and the message names the bad one; offset 3 is the end of its
         // three characters.
         Choose(d, ids::cboField2, 5);
         Type(d, ids::txtRepSrc, "ok\r(ab");
       },
       "The search text \"(ab\" is not a valid regular expression:\r\n"
       "missing closing parenthesis at offset 3.",
       ids::txtRepSrc},
      {"renamed onto another rule",
       [](HWND d) {
         Type(d, ids::txtRepSrc, "(ab)");
         Type(d, ids::txtName, "a");
       },
       rules::kDuplicateRuleMessage, ids::txtName},
  };
  std::vector<Step> steps = {{kList, [](HWND d) {
                                SelectRule(d, 1);
                                Click(d, ids::btnEdit);
                              }}};
  for (const auto& r : refusals) {
    // r is captured by reference, which holds because refusals lives until Run, called below, has
    // returned.
    steps.push_back({kEditor, [this, &r](HWND d) {
                       SCOPED_TRACE(r.what);
                       const std::size_t before = messages_.size();
                       r.edit(d);
                       Click(d, IDOK);
                       // Fatal because back() needs an entry; it leaves this step, not the whole
                       // test.
                       ASSERT_EQ(messages_.size(), before + 1);
                       EXPECT_EQ(messages_.back(), r.message);
                       EXPECT_TRUE(IsWindowVisible(d));
                       EXPECT_TRUE(Focused(d, r.focus));
                     }});
  }
  steps.push_back({kEditor, [](HWND d) {
                     // The edits made along the way are all still there.
                     EXPECT_EQ(Chosen(d, ids::cboOp), 1);
                     EXPECT_TRUE(Checked(d, ids::chkOr));
                     EXPECT_EQ(Chosen(d, ids::cboField2), 5);
                     EXPECT_EQ(Text(Item(d, ids::txtRepSrc)), "(ab)");
                     Type(d, ids::txtName, "c");
                     Click(d, IDOK);
                   }});
  steps.push_back({kList, [](HWND d) {
                     EXPECT_EQ(ListedRules(d), (std::vector<std::string>{"a", "c"}));
                     Click(d, ids::btnNew);
                   }});
  // A new rule is refused for a taken or missing name too, and Cancel afterwards has to leave the
  // list as it was.
  steps.push_back({kEditor, [this](HWND d) {
                     Type(d, ids::txtName, "a");
                     Choose(d, ids::cboField, 4);
                     SelectCategory(d, "Inbox");
                     Click(d, IDOK);
                     EXPECT_EQ(messages_.back(), rules::kDuplicateRuleMessage);
                     EXPECT_TRUE(Focused(d, ids::txtName));
                     SelectCategory(d, "Work");
                     Type(d, ids::txtName, "");
                     Click(d, IDOK);
                     EXPECT_EQ(messages_.back(), rules::kEnterNameMessage);
                     Click(d, IDCANCEL);
                   }});
  steps.push_back({kList, [](HWND d) {
                     EXPECT_EQ(ListedRules(d), (std::vector<std::string>{"a", "c"}));
                     Click(d, IDOK);
                   }});
  Run(steps);
  EXPECT_EQ(messages_.size(), std::size(refusals) + 2);
  // b has become c: the value y and the target 2 come from the old rule, the 2 in the eighth
  // column is Or, and field 5 stands with a dash for its operation.
  EXPECT_EQ(Rules(), (std::vector<std::vector<std::string>>{
                         {"a", "0", "0", "x", "-", "-", "", "0", "1", "0", "", "", ""},
                         {"c", "0", "1", "y", "5", "-", "", "2", "2", "0", "", "(ab)", ""}}));
  EXPECT_EQ(Order(), "a\r\nc\r\n");
}

// The clicks build on each other, so the state one line leaves is where the next begins. Behind
// the action boxes is one rule: Ignore and Transfer are not both off, and an action that needs the
// clip stored brings Transfer back.
TEST_F(RulesEditors, CheckBoxRules) {
  Run({
      {kList, [](HWND d) { Click(d, ids::btnNew); }},
      {kEditor,
       [](HWND d) {
         // And and Or exclude each other and enable the second condition.
         Click(d, ids::chkAnd);
         EXPECT_TRUE(Enabled(d, ids::cboField2) && Enabled(d, ids::txtValue2));
         Click(d, ids::chkOr);
         EXPECT_FALSE(Checked(d, ids::chkAnd));
         EXPECT_TRUE(Checked(d, ids::chkOr));
         Click(d, ids::chkOr);
         EXPECT_FALSE(Enabled(d, ids::cboField2) || Enabled(d, ids::cboOp2));
         // And stays ticked from here to the save, which gives the 1 in the eighth column at the
         // end.
         Click(d, ids::chkAnd);

         // A kind field clears and disables its operation and value.
         Choose(d, ids::cboField, 0);
         Choose(d, ids::cboOp, 2);
         Type(d, ids::txtValue, "v");
         // Field 7 takes no operation, so what was chosen and typed for field 0 must be dropped
         // and not saved along.
         Choose(d, ids::cboField, 7);
         EXPECT_EQ(Chosen(d, ids::cboOp), -1);
         EXPECT_EQ(Text(Item(d, ids::txtValue)), "");
         EXPECT_FALSE(Enabled(d, ids::cboOp) || Enabled(d, ids::txtValue));
         Choose(d, ids::cboField2, 5);
         EXPECT_FALSE(Enabled(d, ids::cboOp2) || Enabled(d, ids::txtValue2));
         Choose(d, ids::cboField2, 1);
         EXPECT_TRUE(Enabled(d, ids::cboOp2) && Enabled(d, ids::txtValue2));
         Choose(d, ids::cboOp2, 3);

         // Ignore switches the other actions off and hides their boxes.
         Click(d, ids::chkPrompt);
         Type(d, ids::txtPasteWindow, "Untitled - Notepad");  // typing ticks Paste
         EXPECT_TRUE(Checked(d, ids::chkPasteWindow));
         Click(d, ids::chkIgnore);
         EXPECT_FALSE(Checked(d, ids::chkTransfer) || Checked(d, ids::chkPrompt) ||
                      Checked(d, ids::chkPasteWindow) || Checked(d, ids::chkRep));
         for (int id : {ids::etCategories, ids::btnNewCat, ids::txtPasteWindow, ids::txtRepSrc,
                        ids::lblWith, ids::txtRepNew, ids::btnExpandLists}) {
           EXPECT_FALSE(Visible(d, id)) << id;
         }
         // Unticking Ignore turns Transfer on, and unticking Transfer below turns Ignore on, so
         // one of the two stays ticked.
         Click(d, ids::chkIgnore);
         EXPECT_TRUE(Checked(d, ids::chkTransfer));
         EXPECT_TRUE(Visible(d, ids::etCategories) && Visible(d, ids::txtRepNew));
         Click(d, ids::chkTransfer);
         EXPECT_TRUE(Checked(d, ids::chkIgnore));
         Click(d, ids::chkPrompt);  // Prompt needs a stored clip: Transfer again
         EXPECT_TRUE(Checked(d, ids::chkTransfer) && !Checked(d, ids::chkIgnore));
         Click(d, ids::chkTransfer);
         Click(d, ids::chkPasteWindow);  // so does a paste
         EXPECT_TRUE(Checked(d, ids::chkTransfer) && !Checked(d, ids::chkIgnore));

         // The paste box holds a title but is unticked: no paste is stored.
         Click(d, ids::chkPasteWindow);
         Type(d, ids::txtName, "Drops");
         SelectCategory(d, "Inbox");
         Click(d, IDOK);
       }},
      {kList, [](HWND d) { Click(d, IDOK); }},
  });
  // Field 7 has a dash and no value, the second condition is field 1 with operation 3, and the
  // target is Inbox, 1. The title left in the paste box is not stored.
  EXPECT_EQ(Rules(), (std::vector<std::vector<std::string>>{
                         {"Drops", "7", "-", "", "1", "3", "", "1", "1", "0", "", "", ""}}));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(RulesEditors, ListEditorRoundTrip) {
  // Blanks and an empty last replacement are part of the lists.
  AddRule({"r", "0", "0", "", "-", "-", "", "0", "2", "0", "", " a\rb\r", "1\r\r"});
  store::WriteSetting(db_, "RuleSeq", "r\r\n");
  Run({
      {kList,
       [](HWND d) {
         SelectRule(d, 0);
         Click(d, ids::btnEdit);
       }},
      {kEditor,
       [](HWND d) {
         // One entry a line.
         EXPECT_EQ(Lines(Item(d, ids::txtRepSrc)), (std::vector<std::string>{" a", "b", ""}));
         // Entries are stored with a CR after each: "1\r\r" is "1" and an empty entry. The box
         // shows them as "1", an empty line, and one more empty line after the last break.
         EXPECT_EQ(Lines(Item(d, ids::txtRepNew)), (std::vector<std::string>{"1", "", ""}));
         Click(d, ids::btnExpandLists);
       }},
      {kPairs,
       [](HWND d) {
         // Two pairs and not three: the line after the last break is no entry.
         EXPECT_EQ(Pairs(d),
                   (std::vector<std::pair<std::string, std::string>>{{" a", "1"}, {"b", ""}}));
         Type(d, ids::txtSearch, "zzz");
         Click(d, ids::btnAdd);
         Click(d, IDCANCEL);  // leaves the editor's lists alone
       }},
      {kEditor,
       [](HWND d) {
         EXPECT_EQ(Lines(Item(d, ids::txtRepSrc)), (std::vector<std::string>{" a", "b", ""}));
         Click(d, ids::btnExpandLists);
       }},
      {kPairs,
       [](HWND d) {
         Click(d, ids::btnEditPair);  // nothing selected: nothing happens
         EXPECT_EQ(Text(Item(d, ids::btnAdd)), "Add");
         SelectPair(d, 1);
         // Edit copies the pair into the boxes and turns Add into Update. Delete is off meanwhile,
         // so the row being edited cannot be removed under it.
         Click(d, ids::btnEditPair);
         EXPECT_EQ(Text(Item(d, ids::txtSearch)), "b");
         EXPECT_EQ(Text(Item(d, ids::btnAdd)), "Update");
         EXPECT_FALSE(Enabled(d, ids::btnDel));
         Type(d, ids::txtReplace, "2");
         Click(d, ids::btnAdd);
         EXPECT_EQ(Text(Item(d, ids::btnAdd)), "Add");
         EXPECT_TRUE(Enabled(d, ids::btnDel));
         Type(d, ids::txtSearch, "c");
         Type(d, ids::txtReplace, "3");
         Click(d, ids::btnAdd);
         EXPECT_EQ(Text(Item(d, ids::txtSearch)), "c");  // the boxes stay as they are
         SelectPair(d, 0);
         Click(d, ids::btnDel);
         EXPECT_EQ(Pairs(d),
                   (std::vector<std::pair<std::string, std::string>>{{"b", "2"}, {"c", "3"}}));
         Click(d, IDOK);
       }},
      {kEditor,
       [](HWND d) {
         EXPECT_EQ(Lines(Item(d, ids::txtRepSrc)), (std::vector<std::string>{"b", "c", ""}));
         EXPECT_EQ(Lines(Item(d, ids::txtRepNew)), (std::vector<std::string>{"2", "3", ""}));
         EXPECT_TRUE(Checked(d, ids::chkRep));
         Click(d, IDOK);
       }},
      {kList, [](HWND d) { Click(d, IDOK); }},
  });
  EXPECT_EQ(Rules(), (std::vector<std::vector<std::string>>{{"r", "0", "0", "", "-", "-", "", "0",
                                                             "2", "0", "", "b\rc\r", "2\r3\r"}}));
}

// The host hands out 100 for Projects and 101 for Clients, and the saved target, column 8 counted
// from 0, shows which one the editor took.
TEST_F(RulesEditors, NewCategoryBecomesTheTarget) {
  categoryAnswer_ = "Projects";
  Run({
      {kList, [](HWND d) { Click(d, ids::btnNew); }},
      {kEditor,
       [this](HWND d) {
         Click(d, ids::btnNewCat);  // nothing selected: under the first item
         ASSERT_EQ(host_.added.size(), 1u);
         EXPECT_EQ(host_.added[0], std::make_pair(std::int64_t{0}, std::string("Projects")));
         EXPECT_EQ(SelectedCategory(d), "Projects");
         SelectCategory(d, "Work");
         host_.nextId = 101;
         categoryAnswer_ = "Clients";
         Click(d, ids::btnNewCat);
         EXPECT_EQ(host_.added.back(), std::make_pair(std::int64_t{2}, std::string("Clients")));
         HWND tree = Item(d, ids::etCategories);
         HTREEITEM clients = TreeView_GetSelection(tree);
         EXPECT_EQ(TreeText(tree, TreeView_GetParent(tree, clients)), "Work");
         categoryAnswer_.clear();  // Cancel adds nothing
         Click(d, ids::btnNewCat);
         EXPECT_EQ(host_.added.size(), 2u);
         host_.nextId.reset();  // the host could not add it
         categoryAnswer_ = "Refused";
         Click(d, ids::btnNewCat);
         // The host was asked this time and gave no id, so the selection stays on the last
         // category that was added.
         EXPECT_EQ(SelectedCategory(d), "Clients");
         Type(d, ids::txtName, "n");
         Choose(d, ids::cboField, 4);
         Click(d, IDOK);
       }},
      {kList, [](HWND d) { Click(d, IDOK); }},
  });
  ASSERT_EQ(Rules().size(), 1u);
  EXPECT_EQ(Rules()[0][8], "101");
}

POINT Centre(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Centres are whole pixels, so sizes that differ by one can move them: edges 100 and 401 give 250,
// not 250.5.
void ExpectNear(POINT actual, POINT expected) {
  EXPECT_LE(std::abs(actual.x - expected.x), 1) << actual.x << " vs " << expected.x;
  EXPECT_LE(std::abs(actual.y - expected.y), 1) << actual.y << " vs " << expected.y;
}

TEST_F(RulesEditors, CentredOverTheMainWindowOrElseOnTheScreen) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& screen = monitor.rcMonitor;
  const POINT screenCentre{(screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2};
  // The first window's centre is (100 + 900) / 2 = 500 and (80 + 700) / 2 = 390. The second's is
  // -300 and 400, left of the primary screen, so the dialogs are expected in the middle of the
  // screen instead.
  const struct {
    const char* what;
    RECT main;
    bool overMain;
  } cases[] = {
      {"room around the main window", {100, 80, 900, 700}, true},
      {"main window half off the left edge", {-700, 100, 100, 700}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HWND main = CreateWindowExW(0, L"STATIC", L"main", WS_POPUP | WS_VISIBLE, c.main.left,
                                c.main.top, c.main.right - c.main.left, c.main.bottom - c.main.top,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(main);
    const POINT expected = c.overMain ? Centre(main) : screenCentre;
    // Set by the rule editor's step and read by the list editor's, which is expected centred over
    // the rule editor.
    POINT editor{};
    Run({{kList,
          [&](HWND d) {
            ExpectNear(Centre(d), expected);
            Click(d, ids::btnNew);
          }},
         {kEditor,
          [&](HWND d) {
            editor = Centre(d);
            ExpectNear(editor, expected);
            Click(d, ids::btnExpandLists);
          }},
         {kPairs,
          [&](HWND d) {
            ExpectNear(Centre(d), editor);
            Click(d, IDCANCEL);
          }},
         {kEditor, [](HWND d) { Click(d, IDCANCEL); }},
         {kList, [](HWND d) { Click(d, IDOK); }}},
        main);
    DestroyWindow(main);
  }
}

// Not a check: with STASHLING_SHOW_DIALOGS naming a folder, each dialog is
// held open for a few seconds after a file "<name>.ready" appears there, so
// a screenshot can be taken from outside.
TEST_F(RulesEditors, HoldsTheDialogsOpenForScreenshots) {
  const char* folder = std::getenv("STASHLING_SHOW_DIALOGS");
  if (!folder) GTEST_SKIP() << "STASHLING_SHOW_DIALOGS not set";
  AddRule({"Phone numbers", "0", "0", "tel", "1", "1", "Notepad", "1", "4", "1",
           "Untitled - Notepad", "(\\d{3})-(\\d{4})\r\\s+\r", "$1 $2\r \r"});
  AddRule({"Drop images", "6", "-", "", "-", "-", "", "0", "", "0", "", "", ""});
  store::WriteSetting(db_, "RuleSeq", "Phone numbers\r\nDrop images\r\n");
  const auto hold = [folder](const std::string& name) {
    win_test::WriteFileText(std::string(folder) + "\\" + name + ".ready", "");
    const DWORD until = GetTickCount() + 3000;
    MSG msg;
    while (GetTickCount() < until) {
      // Messages go on being dispatched so that the dialogs are painted. Ticks arrive here too but
      // start no step, since the next step's dialog is not open yet or is disabled.
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      Sleep(20);
    }
    // A hold can take up to 3000 / 15 = 200 ticks, so four of them could pass the limit of 500
    // that counts for the whole script.
    gScript->ticks = 0;  // the hold is no step that failed to come
  };
  Run({
      {kList,
       [&](HWND d) {
         SelectRule(d, 0);
         hold("editors-rule-list");
         Click(d, ids::btnEdit);
       }},
      {kEditor,
       [&](HWND d) {
         hold("editors-rule-editor");
         Click(d, ids::chkIgnore);
         hold("editors-rule-editor-ignore");
         // Ignore hides the expand button, so it is taken off again before the click on that
         // button.
         Click(d, ids::chkIgnore);
         Click(d, ids::btnExpandLists);
       }},
      {kPairs,
       [&](HWND d) {
         hold("editors-list-editor");
         Click(d, IDCANCEL);
       }},
      {kEditor, [](HWND d) { Click(d, IDCANCEL); }},
      {kList, [](HWND d) { Click(d, IDOK); }},
  });
}

}  // namespace
