// The rule editors: the rule list ("Rules / Filters"), the rule editor
// ("Edit Rule") and the search/replace list editor ("Advanced String
// Replacement"). Each is a modal dialog built from a template in memory; the
// decisions are the core's (rules/rule_editing.h), the writes the store's
// (rules/rule_store.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "categories/category_tree.h"
#include "store/database.h"

namespace rules::win {

// What the rule editor needs of the main window's category tree.
class RuleEditorHost {
 public:
  virtual ~RuleEditorHost() = default;
  // The main tree as shown; the editor shows a copy of it.
  virtual categories::NodeList CategoryTree() = 0;
  // Adds a category under the parent everywhere the main window keeps it
  // (its CATEGORIES row with the purge options of a new category, the main
  // tree, the saved tree). The new id, or nullopt when it was not added (the
  // host has said why).
  virtual std::optional<std::int64_t> AddCategory(std::int64_t parentId,
                                                  const std::string& name) = 0;
};

// The rule list, modal over the owner. The rule order is written to
// "RuleSeq" when it closes, however it is closed.
void ShowRuleList(HWND owner, store::Database& db, RuleEditorHost& host);

// Control ids, for the dialogs' tests.
namespace ids {
// Rules / Filters
constexpr int lstRules = 101;
constexpr int btnNew = 102;
constexpr int btnEdit = 103;
constexpr int btnDelete = 104;
constexpr int btnUp = 105;
constexpr int btnDown = 106;
constexpr int grpOrder = 107;
// Edit Rule (Save is IDOK, Cancel IDCANCEL)
constexpr int txtName = 201;
constexpr int cboField = 202;
constexpr int cboOp = 203;
constexpr int txtValue = 204;
constexpr int chkAnd = 205;
constexpr int chkOr = 206;
constexpr int cboField2 = 207;
constexpr int cboOp2 = 208;
constexpr int txtValue2 = 209;
constexpr int chkIgnore = 210;
constexpr int chkTransfer = 211;
constexpr int etCategories = 212;
constexpr int btnNewCat = 213;
constexpr int chkPrompt = 214;
constexpr int chkRep = 215;
constexpr int txtRepSrc = 216;
constexpr int txtRepNew = 217;
constexpr int btnExpandLists = 218;
constexpr int chkPasteWindow = 219;
constexpr int txtPasteWindow = 220;
constexpr int lblWith = 221;
// Advanced String Replacement (Save is IDOK, Cancel IDCANCEL)
constexpr int txtSearch = 301;
constexpr int txtReplace = 302;
constexpr int btnAdd = 303;
constexpr int btnDel = 304;
constexpr int btnEditPair = 305;
constexpr int lstSrchRep = 306;
}  // namespace ids

}  // namespace rules::win
