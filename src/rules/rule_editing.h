// What the rule editors decide, apart from their controls: a rule row as the
// edit form holds it and back, the checks before a save with their messages,
// the search/replace list as pairs, and the rule order text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rules/rule_evaluation.h"

namespace rules {

// The lists of the field and operation drop-downs; an item's index is its
// stored code.
extern const std::vector<const char*> kFieldNames;
extern const std::vector<const char*> kOperationNames;

// Fields 4..7 test the clip's kind and take no operation or value.
bool IsKindField(int index);

constexpr char kEnterNameMessage[] = "Please enter a name to identify this rule.";
constexpr char kSelectFieldMessage[] = "Please select a field.";
constexpr char kSelectOperationMessage[] = "Please select an operation.";
constexpr char kSelectSecondFieldMessage[] = "Please select a second field.";
constexpr char kSelectSecondOperationMessage[] = "Please select a second operation.";
constexpr char kSelectFolderMessage[] = "Please select a folder for the transfer.";
constexpr char kDuplicateRuleMessage[] = "Error: A rule with that name may already exist.";

// The rule editor's state. Indexes are -1 where nothing is chosen. An
// action is on only while its box is ticked; Transfer off means Ignore.
struct RuleForm {
  std::string name;
  int field1 = -1, op1 = -1;
  std::string val1;
  bool andOn = false, orOn = false;
  int field2 = -1, op2 = -1;
  std::string val2;
  bool transfer = true;
  std::optional<std::int64_t> categoryId;  // the selected tree item
  bool prompt = false;
  bool paste = false;
  std::string pasteWindow;
  bool replace = false;
  std::string repSrc, repNew;
};

// The form for a stored rule: values trimmed, codes outside the tables shown
// as nothing chosen, the operation of a kind field and the second condition
// of a Logic "0" rule left out, an action ticked when the rule has it. The
// search and replacement lists stay exactly as stored, so their entries keep
// their places against each other.
RuleForm FormFromRule(const Rule& rule);

// The RULES row the form saves: codes as the first character of the index
// ("-" for none), and the columns of every action that is off empty.
Rule RuleFromForm(const RuleForm& form);

enum class FormControl { Name, Field1, Op1, Field2, Op2, Categories, RepSrc };

struct FormProblem {
  FormControl control;  // takes the focus
  std::string message;
};

// The first reason the form cannot be saved, in the order the editor checks:
// name, fields and operations, the transfer target, then each search entry
// compiled as a pattern.
std::optional<FormProblem> CheckRuleForm(const RuleForm& form);

// ---- The list editor --------------------------------------------------------

struct ListPair {
  std::string search, replacement;
  bool operator==(const ListPair& o) const {
    return search == o.search && replacement == o.replacement;
  }
};

// The rows for the two lists: one per search entry (entries end at CR, LF or
// CR LF; a last entry without one counts), each with the replacement entry
// at its place or an empty one; replacement entries beyond the last search
// entry are dropped. Without a search entry there is still one row, with an
// empty search text, so the editor always has a row to start from.
std::vector<ListPair> PairsFromLists(const std::string& searchList,
                                     const std::string& replacementList);

// A list as its box in the rule editor shows it: one entry a line. The
// stored lists end each entry with a lone carriage return, which a text box
// does not break at, so the box gets CR LF; back from the box, CR LF and a
// lone LF end an entry again as one carriage return.
std::string ListForBox(const std::string& list);
std::string ListFromBox(const std::string& boxText);

// Both lists again, every entry followed by a carriage return.
std::pair<std::string, std::string> ListsFromPairs(const std::vector<ListPair>& pairs);

// ---- Rule order -------------------------------------------------------------

// The names of the "RuleSeq" text, one per line, empty lines skipped, within
// kRuleOrderBounds (a longer list is cut when the rule list closes).
std::vector<std::string> ParseRuleOrder(const std::string& text);
// Each name followed by CR LF.
std::string FormatRuleOrder(const std::vector<std::string>& names);

}  // namespace rules
