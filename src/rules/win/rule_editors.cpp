#include "rules/win/rule_editors.h"

#include <commctrl.h>

#include <tuple>
#include <utility>
#include <vector>

#include "categories/win/category_tree_view.h"
#include "categories/win/frm_category_name.h"
#include "rules/rule_editing.h"
#include "rules/rule_store.h"
#include "text/win/wide.h"
#include "ui/dialog_template.h"
#include "ui/dialogs.h"
#include "ui/modal_dialog.h"
#include "ui/window.h"

namespace rules::win {
namespace {

// For labels and group boxes that are not looked up by id. The "with" label has an id of its own
// because SetIgnore hides it.
constexpr WORD kNoId = 0xFFFF;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

void Inform(HWND dialog, const std::string& message) {
  ui::ShowMessage(dialog, message, "Stashling", MB_OK | MB_ICONINFORMATION);
}

using ui::ModalDialog;

// The Up and Down buttons show a scroll arrow.
void DrawArrowButton(const DRAWITEMSTRUCT& item, bool up) {
  // Pushed and disabled looks have to be derived from the item state, since the system paints
  // nothing on an owner-drawn button.
  UINT state = up ? DFCS_SCROLLUP : DFCS_SCROLLDOWN;
  if (item.itemState & ODS_SELECTED) state |= DFCS_PUSHED;
  if (item.itemState & ODS_DISABLED) state |= DFCS_INACTIVE;
  RECT rect = item.rcItem;
  DrawFrameControl(item.hDC, &rect, DFC_SCROLL, state);
  if (item.itemState & ODS_FOCUS) {
    // Drawn three pixels in from each edge, which keeps the focus frame inside the button's
    // border.
    InflateRect(&rect, -3, -3);
    DrawFocusRect(item.hDC, &rect);
  }
}

// Items are added in table order to combos without a sort style, so an item's index equals its
// stored code. Sorting a combo would make saved rules test other fields.
void FillCombo(HWND combo, const std::vector<const char*>& items) {
  for (const char* item : items) {
    // The temporary wide string lives until SendMessageW returns, and the combo keeps its own
    // copy.
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(item).c_str()));
  }
}

// Gives -1 when nothing is chosen, the same mark RuleForm uses.
int ComboIndex(HWND combo) {
  const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? -1 : static_cast<int>(index);
}

// ---- Advanced String Replacement --------------------------------------------

class TfrmSrchRepAdv : public ModalDialog {
 public:
  // True, with both lists rebuilt from the rows, when the user saves.
  static bool Execute(HWND owner, std::string& searchList, std::string& replacementList) {
    TfrmSrchRepAdv form(PairsFromLists(searchList, replacementList));
    // On Cancel the caller's two strings are left untouched, whatever was done to the rows,
    // because the dialog works on its own pairs.
    if (form.Run(owner, Template()) != IDOK) return false;
    std::tie(searchList, replacementList) = ListsFromPairs(form.pairs_);
    return true;
  }

 private:
  explicit TfrmSrchRepAdv(std::vector<ListPair> pairs) : pairs_(std::move(pairs)) {}

  // Positions and sizes are in dialog units. The order of the items is also the tab order, into
  // which FormShow later inserts the list view.
  static ui::DialogTemplate Template() {
    using namespace ids;
    ui::DialogTemplate t(kDialogStyle, 320, 204, L"Advanced String Replacement", 8,
                         L"MS Shell Dlg");
    t.AddItem(ui::kStaticClass, SS_LEFT, 7, 7, 120, 8, kNoId, L"Search for:");
    t.AddItem(ui::kEditClass, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 17, 120, 13, txtSearch,
              L"");
    t.AddItem(ui::kStaticClass, SS_LEFT, 133, 7, 120, 8, kNoId, L"Replace with:");
    t.AddItem(ui::kEditClass, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 133, 17, 120, 13, txtReplace,
              L"");
    t.AddItem(ui::kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, 263, 16, 50, 14, btnAdd, L"Add");
    // The list view comes in WM_INITDIALOG, at 7,36 246x110.
    t.AddItem(ui::kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, 263, 36, 50, 14, btnEditPair, L"Edit");
    t.AddItem(ui::kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, 263, 54, 50, 14, btnDel, L"Delete");
    t.AddItem(ui::kStaticClass, SS_LEFT, 7, 152, 246, 26, kNoId,
              L"Add search strings to the list on the left with corresponding replacement "
              L"strings to the list on the right.  Search strings can contain regular "
              L"expressions.");
    t.AddItem(ui::kButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, 209, 183, 50, 14, IDOK, L"Save");
    t.AddItem(ui::kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, 263, 183, 50, 14, IDCANCEL, L"Cancel");
    return t;
  }

  bool OnMessage(UINT msg, WPARAM wParam, LPARAM) override {
    if (msg == WM_INITDIALOG) {
      FormShow();
      return true;
    }
    // BN_CLICKED is zero, so Enter and Escape, which arrive as IDOK and IDCANCEL with a zero high
    // word, pass this test like real clicks.
    if (msg != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return false;
    switch (LOWORD(wParam)) {
      case ids::btnAdd: btnAddClick(); return true;
      case ids::btnEditPair: btnEditClick(); return true;
      case ids::btnDel: btnDelClick(); return true;
      case IDOK:
      case IDCANCEL: EndDialog(dialog_, LOWORD(wParam)); return true;
    }
    return false;
  }

  void FormShow() {
    // Placed behind Add in the tab order, so Tab goes from Add to the list and then to Edit.
    list_ = AddChild(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE,
                     {7, 36, 253, 146}, ids::lstSrchRep, ids::btnAdd);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT);
    RECT client{};
    GetClientRect(list_, &client);
    const wchar_t* headers[] = {L"Search for:", L"Replace with:"};
    for (int i = 0; i < 2; ++i) {
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH;
      column.pszText = const_cast<wchar_t*>(headers[i]);
      // Room for a vertical scroll bar is taken off first, so its appearance does not call up a
      // horizontal one. A client width of 400 with a 17 pixel bar gives columns of 191.
      column.cx = (client.right - GetSystemMetrics(SM_CXVSCROLL)) / 2;
      ListView_InsertColumn(list_, i, &column);
    }
    Fill(-1);
    ui::PlaceOver(dialog_, GetWindow(dialog_, GW_OWNER));
    Focus(Item(ids::txtSearch));
  }

  // Rebuilds the list from pairs_, so that row i shows pairs_[i]; the other methods use the
  // selected row directly as an index. The old selection is lost, and -1 leaves no row selected.
  void Fill(int select) {
    ListView_DeleteAllItems(list_);
    for (int i = 0; i < static_cast<int>(pairs_.size()); ++i) {
      // Held in local strings because the list view calls take writable pointers to text that must
      // live through each call.
      std::wstring search = Widen(pairs_[i].search), replacement = Widen(pairs_[i].replacement);
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = i;
      item.pszText = search.data();
      // The row has to exist before its second column can be set.
      ListView_InsertItem(list_, &item);
      ListView_SetItemText(list_, i, 1, replacement.data());
    }
    if (select >= 0) {
      ListView_SetItemState(list_, select, LVIS_SELECTED | LVIS_FOCUSED,
                            LVIS_SELECTED | LVIS_FOCUSED);
      ListView_EnsureVisible(list_, select, FALSE);
    }
  }

  // Gives -1 when no row is selected.
  int Selected() const { return ListView_GetNextItem(list_, -1, LVNI_SELECTED); }

  // "Add", or "Update" while a row is being edited.
  void btnAddClick() {
    const ListPair pair{Text(ids::txtSearch), Text(ids::txtReplace)};
    // With rows A, B, C and editing_ 1, the text boxes replace B and the list keeps its length.
    // Otherwise the pair goes to the end. Neither way checks for empty or duplicate search texts.
    if (editing_ >= 0) {
      pairs_[editing_] = pair;
      Fill(editing_);
      // Back to adding: the next press appends a row again.
      editing_ = -1;
      SetText(ids::btnAdd, "Add");
      Enable(ids::btnDel, true);
      return;
    }
    pairs_.push_back(pair);
    Fill(static_cast<int>(pairs_.size()) - 1);
  }

  void btnEditClick() {
    const int row = Selected();
    if (row < 0) return;
    SetText(ids::txtSearch, pairs_[row].search);
    SetText(ids::txtReplace, pairs_[row].replacement);
    // Selecting another row afterwards does not change the target; only pressing Edit again does.
    editing_ = row;
    SetText(ids::btnAdd, "Update");
    // A deletion now would shift the rows and leave editing_ pointing at another pair or past the
    // end.
    Enable(ids::btnDel, false);
  }

  void btnDelClick() {
    const int row = Selected();
    if (row < 0) return;
    // Later pairs move up one place, and Fill brings the rows back in line with them.
    pairs_.erase(pairs_.begin() + row);
    Fill(-1);
  }

  std::vector<ListPair> pairs_;
  HWND list_ = nullptr;
  int editing_ = -1;  // the row "Update" writes back
};

// ---- Edit Rule ---------------------------------------------------------------

class TfrmNewRule : public ModalDialog {
 public:
  // The name the rule was saved under; nullopt after Cancel. The editor is
  // centred over `mainWindow`, as the rule list is.
  static std::optional<std::string> Execute(HWND owner, HWND mainWindow, store::Database& db,
                                            RuleEditorHost& host, std::optional<std::string> name) {
    // The form owns its copy of the name, which later identifies the row to update.
    TfrmNewRule form(mainWindow, db, host, std::move(name));
    if (form.Run(owner, Template()) != IDOK) return std::nullopt;
    // Filled by btnSaveClick just before it ends the dialog with IDOK, so it is set whenever this
    // line is reached.
    return form.savedName_;
  }

 private:
  TfrmNewRule(HWND mainWindow, store::Database& db, RuleEditorHost& host,
              std::optional<std::string> name)
      : mainWindow_(mainWindow), db_(db), host_(host), opened_(std::move(name)) {}

  static ui::DialogTemplate Template() {
    using namespace ids;
    const DWORD edit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    const DWORD combo = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    const DWORD check = WS_TABSTOP | BS_AUTOCHECKBOX;
    // The two lists show one entry a line, three lines in view.
    const DWORD list = WS_BORDER | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                       ES_AUTOHSCROLL | ES_WANTRETURN;
    ui::DialogTemplate t(kDialogStyle, 340, 302, L"Edit Rule", 8, L"MS Shell Dlg");
    t.AddItem(ui::kStaticClass, SS_LEFT, 7, 9, 50, 8, kNoId, L"Rule Name : ");
    t.AddItem(ui::kEditClass, edit, 60, 7, 273, 13, txtName, L"");

    t.AddItem(ui::kButtonClass, BS_GROUPBOX, 7, 26, 326, 66, kNoId, L"Rule : ");
    t.AddItem(ui::kComboBoxClass, combo, 14, 39, 70, 120, cboField, L"");
    t.AddItem(ui::kComboBoxClass, combo, 88, 39, 80, 80, cboOp, L"");
    t.AddItem(ui::kEditClass, edit, 172, 39, 154, 13, txtValue, L"");
    t.AddItem(ui::kButtonClass, check, 14, 56, 40, 10, chkAnd, L"And");
    t.AddItem(ui::kButtonClass, check, 58, 56, 40, 10, chkOr, L"Or");
    t.AddItem(ui::kComboBoxClass, combo, 14, 71, 70, 120, cboField2, L"");
    t.AddItem(ui::kComboBoxClass, combo, 88, 71, 80, 80, cboOp2, L"");
    t.AddItem(ui::kEditClass, edit, 172, 71, 154, 13, txtValue2, L"");

    t.AddItem(ui::kButtonClass, BS_GROUPBOX, 7, 98, 326, 178, kNoId, L"Actions : ");
    t.AddItem(ui::kButtonClass, check, 14, 111, 150, 10, chkIgnore, L"Ignore clip altogether.");
    t.AddItem(ui::kButtonClass, check, 14, 125, 150, 10, chkTransfer, L"Transfer to category ...");
    // The category tree comes in WM_INITDIALOG, at 26,138 200x70.
    t.AddItem(ui::kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, 232, 138, 70, 14, btnNewCat,
              L"&New Category");
    t.AddItem(ui::kButtonClass, check, 14, 213, 150, 10, chkPrompt, L"Prompt for comments.");
    t.AddItem(ui::kButtonClass, check, 14, 228, 100, 10, chkRep, L"Replace all occurences of");
    t.AddItem(ui::kEditClass, list, 116, 226, 84, 30, txtRepSrc, L"");
    t.AddItem(ui::kStaticClass, SS_LEFT, 204, 228, 16, 8, lblWith, L"with");
    t.AddItem(ui::kEditClass, list, 222, 226, 82, 30, txtRepNew, L"");
    t.AddItem(ui::kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, 307, 226, 20, 13, btnExpandLists,
              L">>");
    t.AddItem(ui::kButtonClass, check, 14, 262, 100, 10, chkPasteWindow,
              L"Paste into this window:");
    t.AddItem(ui::kEditClass, edit, 116, 260, 188, 13, txtPasteWindow, L"");

    t.AddItem(ui::kButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, 229, 282, 50, 14, IDOK, L"Save");
    t.AddItem(ui::kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, 283, 282, 50, 14, IDCANCEL, L"Cancel");
    return t;
  }

  bool OnMessage(UINT msg, WPARAM wParam, LPARAM) override {
    if (msg == WM_INITDIALOG) {
      FormShow();
      return true;
    }
    // The base class must still see this message as unhandled, so it returns false after the tree
    // has let go.
    if (msg == WM_DESTROY) {
      tree_.Detach();  // while the dialog it subclasses is still there
      return false;
    }
    if (msg != WM_COMMAND) return false;
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    // Sent only for a choice by the user. CB_SETCURSEL raises no such notice, which is why
    // ShowForm calls UpdateConditions itself.
    if (code == CBN_SELCHANGE) {
      if (id == ids::cboField) FieldChanged(ids::cboField, ids::cboOp, ids::txtValue);
      if (id == ids::cboField2) FieldChanged(ids::cboField2, ids::cboOp2, ids::txtValue2);
      return true;
    }
    // Single-line edit boxes send this for SetText as well as for typing; ListTyped tells loading
    // apart by its flag.
    if (code == EN_CHANGE) {
      ListTyped(id);
      return true;
    }
    if (code != BN_CLICKED) return false;
    switch (id) {
      case ids::chkAnd: JoinClicked(ids::chkAnd, ids::chkOr); return true;
      case ids::chkOr: JoinClicked(ids::chkOr, ids::chkAnd); return true;
      // The automatic check boxes have already changed when the click arrives, so Checked gives
      // the new state. Unticking Transfer therefore turns Ignore on, and unticking Ignore turns
      // Transfer on.
      case ids::chkIgnore: SetIgnore(Checked(ids::chkIgnore)); return true;
      case ids::chkTransfer: SetIgnore(!Checked(ids::chkTransfer)); return true;
      case ids::chkPrompt:
      case ids::chkRep:
      case ids::chkPasteWindow:
        // An action that is switched on cannot go with Ignore.
        if (Checked(id)) SetIgnore(false);
        return true;
      case ids::btnNewCat: btnNewCatClick(); return true;
      case ids::btnExpandLists: EditListsAsPairs(); return true;
      case IDOK: btnSaveClick(); return true;
      case IDCANCEL: EndDialog(dialog_, IDCANCEL); return true;
    }
    return false;
  }

  void FormShow() {
    // Every name the editor saves is one the rule order reads.
    SendMessageW(Item(ids::txtName), EM_SETLIMITTEXT, kMaxRuleNameUnits, 0);
    FillCombo(Item(ids::cboField), kFieldNames);
    FillCombo(Item(ids::cboField2), kFieldNames);
    FillCombo(Item(ids::cboOp), kOperationNames);
    FillCombo(Item(ids::cboOp2), kOperationNames);
    AddHint(ids::btnExpandLists, L"Expand...");

    tree_.Create(dialog_, ids::etCategories);
    // The copy only chooses a target; categories are moved in the main window.
    SetWindowLongPtrW(tree_.Handle(), GWL_STYLE,
                      GetWindowLongPtrW(tree_.Handle(), GWL_STYLE) | TVS_DISABLEDRAGDROP);
    Place(tree_.Handle(), {26, 138, 226, 208}, ids::chkTransfer);
    tree_.Load(host_.CategoryTree());
    tree_.ExpandAll();

    RuleForm form;
    if (opened_) {
      StoreRuleSource source(db_);
      const std::optional<Rule> rule = source.FindRule(*opened_);
      form = rule ? FormFromRule(*rule) : RuleForm();
      form.name = *opened_;
    }
    ShowForm(form);
    ui::PlaceOver(dialog_, mainWindow_);
    Focus(Item(ids::txtName));
  }

  void ShowForm(const RuleForm& form) {
    ui::FlagScope quiet(loading_);
    SetText(ids::txtName, form.name);
    SendMessageW(Item(ids::cboField), CB_SETCURSEL, form.field1, 0);
    SendMessageW(Item(ids::cboOp), CB_SETCURSEL, form.op1, 0);
    SetText(ids::txtValue, form.val1);
    Check(ids::chkAnd, form.andOn);
    Check(ids::chkOr, form.orOn);
    SendMessageW(Item(ids::cboField2), CB_SETCURSEL, form.field2, 0);
    SendMessageW(Item(ids::cboOp2), CB_SETCURSEL, form.op2, 0);
    SetText(ids::txtValue2, form.val2);
    if (form.categoryId) tree_.SelectById(*form.categoryId);
    SetText(ids::txtPasteWindow, form.pasteWindow);
    SetText(ids::txtRepSrc, ListForBox(form.repSrc));
    SetText(ids::txtRepNew, ListForBox(form.repNew));
    SetIgnore(!form.transfer);
    Check(ids::chkPrompt, form.prompt);
    Check(ids::chkPasteWindow, form.paste);
    Check(ids::chkRep, form.replace);
    UpdateConditions();
  }

  RuleForm ReadForm() const {
    RuleForm form;
    form.name = Text(ids::txtName);
    form.field1 = ComboIndex(Item(ids::cboField));
    form.op1 = ComboIndex(Item(ids::cboOp));
    form.val1 = Text(ids::txtValue);
    form.andOn = Checked(ids::chkAnd);
    form.orOn = Checked(ids::chkOr);
    form.field2 = ComboIndex(Item(ids::cboField2));
    form.op2 = ComboIndex(Item(ids::cboOp2));
    form.val2 = Text(ids::txtValue2);
    form.transfer = Checked(ids::chkTransfer);
    form.categoryId = tree_.FocusedId();
    form.prompt = Checked(ids::chkPrompt);
    form.paste = Checked(ids::chkPasteWindow);
    form.pasteWindow = Text(ids::txtPasteWindow);
    form.replace = Checked(ids::chkRep);
    form.repSrc = ListFromBox(Text(ids::txtRepSrc));
    form.repNew = ListFromBox(Text(ids::txtRepNew));
    return form;
  }

  // The operation and value of a kind field, and the whole second condition
  // without And or Or, are disabled.
  void UpdateConditions() {
    // With And ticked and a kind field such as index 5 as the second field, that field's combo
    // stays enabled while its operation and value are disabled. With no field chosen, the index -1
    // is not a kind field and the first operation stays enabled.
    const bool second = Checked(ids::chkAnd) || Checked(ids::chkOr);
    const bool kind1 = IsKindField(ComboIndex(Item(ids::cboField)));
    const bool kind2 = IsKindField(ComboIndex(Item(ids::cboField2)));
    Enable(ids::cboOp, !kind1);
    Enable(ids::txtValue, !kind1);
    Enable(ids::cboField2, second);
    Enable(ids::cboOp2, second && !kind2);
    Enable(ids::txtValue2, second && !kind2);
  }

  // cboFieldChange and cboField2Change.
  void FieldChanged(int field, int op, int value) {
    // A kind field takes no operation or value, so old ones are cleared and do not linger in
    // disabled controls. Going back to a text field does not restore them. A change between text
    // fields keeps both.
    if (IsKindField(ComboIndex(Item(field)))) {
      SendMessageW(Item(op), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      SetText(value, "");
    }
    UpdateConditions();
  }

  // And and Or exclude each other; both may be off.
  void JoinClicked(int clicked, int other) {
    // Only ticking clears the other box. Unticking leaves both off, which switches the second
    // condition off.
    if (Checked(clicked)) Check(other, false);
    UpdateConditions();
  }

  // Ignore and Transfer are always opposite; Ignore switches every other
  // action off and hides their boxes.
  void SetIgnore(bool ignore) {
    // CheckDlgButton raises no click notice, so setting the boxes here does not call this method
    // again.
    Check(ids::chkIgnore, ignore);
    Check(ids::chkTransfer, !ignore);
    // Turning Ignore off again does not bring these ticks back. The texts in the hidden boxes are
    // kept, however, and reappear with them.
    if (ignore) {
      Check(ids::chkPrompt, false);
      Check(ids::chkPasteWindow, false);
      Check(ids::chkRep, false);
    }
    ShowWindow(tree_.Handle(), ignore ? SW_HIDE : SW_SHOW);
    for (int id : {ids::btnNewCat, ids::txtPasteWindow, ids::txtRepSrc, ids::lblWith,
                   ids::txtRepNew, ids::btnExpandLists}) {
      Show(id, !ignore);
    }
  }

  // Typing a window title or a list switches its action on.
  void ListTyped(int id) {
    if (loading_) return;
    // Works in one direction: emptying the box leaves the action ticked. Ignore needs no change
    // here, because these boxes are hidden while it is on and cannot be typed in.
    if (id == ids::txtPasteWindow && !Text(id).empty()) Check(ids::chkPasteWindow, true);
    if ((id == ids::txtRepSrc || id == ids::txtRepNew) && !Text(id).empty())
      Check(ids::chkRep, true);
  }

  void btnNewCatClick() {
    const std::string name = categories::win::TfrmCategoryName::Execute(dialog_, "");
    // An empty name ends the command without adding anything.
    if (name.empty()) return;
    // With nothing focused in the tree, the first node of its model becomes the parent. If the
    // tree is empty too, the parent id below falls back to 0.
    if (!tree_.FocusedId()) {
      const categories::NodeList model = tree_.ReadModel();
      if (!model.empty()) tree_.SelectById(model.front().id);
    }
    const std::int64_t parent = tree_.FocusedId().value_or(0);
    const std::optional<std::int64_t> id = host_.AddCategory(parent, name);
    // The host adds the category first; when it returns no id, the tree stays as it was.
    if (!id) return;
    // The tree is the dialog's own copy, so the new node is added by hand and then selected as the
    // rule's target.
    tree_.AddChild(parent, categories::MakeNode(name, *id, parent, categories::NodeIcon::Normal));
    tree_.SelectById(*id);
  }

  // SpeedButton1Click: the two lists as rows of pairs.
  void EditListsAsPairs() {
    std::string searchList = ListFromBox(Text(ids::txtRepSrc));
    std::string replacementList = ListFromBox(Text(ids::txtRepNew));
    if (!TfrmSrchRepAdv::Execute(dialog_, searchList, replacementList)) return;
    SetText(ids::txtRepSrc, ListForBox(searchList));
    SetText(ids::txtRepNew, ListForBox(replacementList));
  }

  // Maps the control named by CheckRuleForm to its window, which keeps the checks free of window
  // handles.
  HWND ControlOf(FormControl control) const {
    switch (control) {
      case FormControl::Name: return Item(ids::txtName);
      case FormControl::Field1: return Item(ids::cboField);
      case FormControl::Op1: return Item(ids::cboOp);
      case FormControl::Field2: return Item(ids::cboField2);
      case FormControl::Op2: return Item(ids::cboOp2);
      case FormControl::Categories: return tree_.Handle();
      case FormControl::RepSrc: return Item(ids::txtRepSrc);
    }
    // Reached only by a value outside the enum.
    return nullptr;
  }

  void btnSaveClick() {
    // Read once, so the checks and the saved row see the same values. Each refusal returns before
    // EndDialog, leaving the editor open with the focus on the control concerned.
    const RuleForm form = ReadForm();
    if (const std::optional<FormProblem> problem = CheckRuleForm(form)) {
      Inform(dialog_, problem->message);
      Focus(ControlOf(problem->control));
      return;
    }
    const Rule rule = RuleFromForm(form);
    // A null old name asks for a new row. For an opened rule the old name finds the row, so a
    // changed name field becomes a rename.
    if (SaveRule(db_, opened_ ? &*opened_ : nullptr, rule) == SaveRuleResult::NameTaken) {
      Inform(dialog_, kDuplicateRuleMessage);
      Focus(Item(ids::txtName));
      return;
    }
    // Taken from the row rather than the form: the list must hold exactly the name stored, as
    // rules are looked up by it.
    savedName_ = rule.name;
    EndDialog(dialog_, IDOK);
  }

  HWND mainWindow_;
  store::Database& db_;
  RuleEditorHost& host_;
  // Kept apart from the name field, which the user may change, as it is the key of the row being
  // edited.
  const std::optional<std::string> opened_;  // nullopt for a new rule
  std::string savedName_;
  // Detached at WM_DESTROY, before this object itself goes away.
  categories::win::CategoryTreeView tree_;
  bool loading_ = false;
};

// ---- Rules / Filters ---------------------------------------------------------

class TfrmRules : public ModalDialog {
 public:
  TfrmRules(store::Database& db, RuleEditorHost& host) : db_(db), host_(host) {}

  void Execute(HWND owner) {
    // Kept so that the rule editor can be centred over the main window instead of over this list.
    mainWindow_ = owner;
    Run(owner, Template());
    // FormClose: the order is kept however the dialog was closed, but only
    // an order that was read can be written back.
    if (loaded_) WriteRuleOrder(db_, names_);
  }

 private:
  static ui::DialogTemplate Template() {
    using namespace ids;
    ui::DialogTemplate t(kDialogStyle, 210, 164, L"Rules / Filters", 8, L"MS Shell Dlg");
    // No sort style: the rows must stand in the order of names_, which is the order in which rules
    // are tried.
    t.AddItem(ui::kListBoxClass,
              WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 7, 7, 138,
              150, lstRules, L"");
    t.AddItem(ui::kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, 153, 7, 50, 14, btnNew, L"New");
    t.AddItem(ui::kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, 153, 25, 50, 14, btnEdit, L"Edit");
    t.AddItem(ui::kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, 153, 43, 50, 14, btnDelete, L"Delete");
    t.AddItem(ui::kButtonClass, BS_GROUPBOX, 153, 66, 50, 56, grpOrder, L"Order : ");
    t.AddItem(ui::kButtonClass, BS_OWNERDRAW | WS_TABSTOP, 166, 80, 24, 16, btnUp, L"Up");
    t.AddItem(ui::kButtonClass, BS_OWNERDRAW | WS_TABSTOP, 166, 100, 24, 16, btnDown, L"Down");
    t.AddItem(ui::kButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, 153, 143, 50, 14, IDOK, L"OK");
    return t;
  }

  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_INITDIALOG: FormShow(); return true;
      case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Up and Down are the only owner-drawn controls here, so whatever is not Up is Down.
        DrawArrowButton(item, item.CtlID == ids::btnUp);
        // A dialog procedure's return value only says that the message was handled; the message's
        // own result has to be stored here.
        SetWindowLongPtrW(dialog_, DWLP_MSGRESULT, TRUE);
        return true;
      }
      case WM_COMMAND: break;
      default: return false;
    }
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == ids::lstRules) {
      if (code == LBN_DBLCLK) EditSelectedRule();
      return true;
    }
    if (code != BN_CLICKED) return false;
    switch (id) {
      case ids::btnNew: btnNewClick(); return true;
      case ids::btnEdit: EditSelectedRule(); return true;
      case ids::btnDelete: DeleteSelectedRule(); return true;
      case ids::btnUp: MoveSelected(-1); return true;
      case ids::btnDown: MoveSelected(+1); return true;
      // Both end the dialog alike. There is nothing to cancel, because rows have already been
      // saved or deleted and Execute writes the order in either case.
      case IDOK:
      case IDCANCEL: EndDialog(dialog_, IDOK); return true;
    }
    return false;
  }

  void FormShow() {
    names_ = ReadRuleOrder(db_);
    // Set only after the read has succeeded. If it throws, names_ is still empty, and writing that
    // back on closing would wipe the stored order.
    loaded_ = true;
    Fill(-1);
    ui::PlaceOver(dialog_, GetWindow(dialog_, GW_OWNER));
    Focus(Item(ids::lstRules));
  }

  // Rebuilds the list box from names_, which keeps row numbers and indexes equal. A select of -1
  // leaves nothing selected.
  void Fill(int select) {
    HWND list = Item(ids::lstRules);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& name : names_) {
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(name).c_str()));
    }
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
  }

  int Selected() const {
    const LRESULT index = SendMessageW(Item(ids::lstRules), LB_GETCURSEL, 0, 0);
    // The second test keeps callers from indexing past the end of names_ should the list box hold
    // more rows.
    return index == LB_ERR || index >= static_cast<LRESULT>(names_.size())
               ? -1
               : static_cast<int>(index);
  }

  void btnNewClick() {
    const std::optional<std::string> name =
        TfrmNewRule::Execute(dialog_, mainWindow_, db_, host_, std::nullopt);
    if (!name) return;
    // A new rule goes last and so has the lowest priority, since the first match decides.
    names_.push_back(*name);
    Fill(static_cast<int>(names_.size()) - 1);
  }

  // Button2Click and lstRulesDblClick.
  void EditSelectedRule() {
    const int row = Selected();
    if (row < 0) return;
    const std::optional<std::string> name =
        TfrmNewRule::Execute(dialog_, mainWindow_, db_, host_, names_[row]);
    // A rename keeps the rule's place in the order. After Cancel the old name stays.
    if (name) names_[row] = *name;
    // Also runs after Cancel, selecting the same row again.
    Fill(row);
    Focus(Item(ids::lstRules));
  }

  // Button3Click: at once and without asking.
  void DeleteSelectedRule() {
    const int row = Selected();
    if (row < 0) return;
    // The row goes first: if this throws, the name is still in the list and the deletion can be
    // tried again.
    DeleteRule(db_, names_[row]);
    names_.erase(names_.begin() + row);
    Fill(-1);
  }

  // btnUpClick and btnDownClick.
  void MoveSelected(int step) {
    const int row = Selected();
    const int target = row + step;
    // The row is tested on its own because without a selection a step down gives target 0, which
    // looks valid. At the first row a step up gives -1 and nothing moves.
    if (row < 0 || target < 0 || target >= static_cast<int>(names_.size())) return;
    std::swap(names_[row], names_[target]);
    // Selects the rule at its new place, so repeated presses carry the same rule along.
    Fill(target);
    Focus(Item(ids::lstRules));
  }

  HWND mainWindow_ = nullptr;
  store::Database& db_;
  RuleEditorHost& host_;
  // The working copy of the order, in priority order; changes stay here until Execute writes them.
  std::vector<std::string> names_;
  bool loaded_ = false;
};

}  // namespace

void ShowRuleList(HWND owner, store::Database& db, RuleEditorHost& host) {
  // The temporary lives to the end of the statement, and so through the whole modal run.
  TfrmRules(db, host).Execute(owner);
}

}  // namespace rules::win
