/*
 * Translates between stored rule columns, where choices are one-digit codes, and the editor's
 * form, where they are indexes with -1 for nothing chosen. A stored rule passes through
 * FormFromRule into the form; CheckRuleForm has to accept the form before RuleFromForm turns it
 * back into a row, since RuleFromForm does no checking itself. The remaining functions reshape
 * text: search and replacement lists to and from pairs or edit box text, and the rule order to and
 * from names. All of it works on values alone, with no state kept between calls.
 */
#include "rules/rule_editing.h"

#include <charconv>

#include "rules/replacement.h"
#include "text/lines.h"

namespace rules {

const std::vector<const char*> kFieldNames = {"Text",    "Window", "URL",      "Name",
                                              "Is Text", "Is RTF", "Is Image", "Is DropFile"};
const std::vector<const char*> kOperationNames = {"contains", "does not contain", "is equal to",
                                                  "does not equal"};

bool IsKindField(int index) { return index >= 4 && index <= 7; }

namespace {

// The index a stored one-character code names in a list of `count` items;
// -1 for "-" and anything else.
int CodeIndex(const std::string& code, std::size_t count) {
  // The upper bound comes from the list: with 4 operations "3" gives 3 and "4" gives -1, while a
  // letter such as "A" lands at 17 and is refused as well.
  if (code.size() != 1 || code[0] < '0') return -1;
  const int index = code[0] - '0';
  return index < static_cast<int>(count) ? index : -1;
}

// CodeIndex reads "-" back as -1, so an empty choice survives saving and loading.
std::string IndexCode(int index) { return index < 0 ? "-" : std::string(1, '0' + index % 10); }

std::string Trimmed(const std::string& s) { return std::string(text::TrimBlanks(s)); }

// Characters before a byte offset of UTF-8 text, as the user counts them.
std::size_t CharactersBefore(const std::string& utf8, std::size_t offset) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < offset && i < utf8.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted. For "é(" with offset 3,
    // the bytes C3 and 28 count and A9 does not, giving 2.
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::optional<std::int64_t> ParseId(const std::string& text) {
  std::int64_t id = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, id);
  // The whole text has to be the number: "12" gives 12, but "12a", an empty text or a value beyond
  // 64 bits gives nothing.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return id;
}

}  // namespace

RuleForm FormFromRule(const Rule& rule) {
  RuleForm form;
  form.name = rule.name;
  form.field1 = CodeIndex(rule.field1, kFieldNames.size());
  // A kind field keeps op1 at -1, which is saved as "-"; evaluation never looks at the operation
  // of such a field.
  if (!IsKindField(form.field1)) form.op1 = CodeIndex(rule.op1, kOperationNames.size());
  form.val1 = Trimmed(rule.val1);
  form.andOn = rule.logic == "1";
  form.orOn = rule.logic == "2";
  if (rule.logic != "0") {
    form.field2 = CodeIndex(rule.field2, kFieldNames.size());
    if (!IsKindField(form.field2)) form.op2 = CodeIndex(rule.op2, kOperationNames.size());
  }
  form.val2 = Trimmed(rule.val2);
  form.prompt = rule.prompt == "1";
  const std::string folder = Trimmed(rule.folderName);
  // A folder text that is not a number still turns transfer on but leaves categoryId empty, so
  // CheckRuleForm asks for a folder before the rule can be saved.
  form.transfer = !folder.empty();
  form.categoryId = ParseId(folder);
  form.pasteWindow = Trimmed(rule.pasteWin);
  form.paste = !form.pasteWindow.empty();
  form.repSrc = rule.repSrc;
  form.repNew = rule.repNew;
  form.replace = !form.repSrc.empty() || !form.repNew.empty();
  // This has to follow the assignments above. A stored rule without a folder may still carry a
  // prompt, window or lists, and those actions count only with a transfer.
  if (!form.transfer) form.prompt = form.paste = form.replace = false;
  return form;
}

Rule RuleFromForm(const RuleForm& form) {
  Rule rule;
  rule.name = form.name;
  rule.field1 = IndexCode(form.field1);
  rule.op1 = IndexCode(form.op1);
  rule.val1 = form.val1;
  const bool second = form.andOn || form.orOn;
  rule.field2 = IndexCode(second ? form.field2 : -1);
  rule.op2 = IndexCode(second ? form.op2 : -1);
  rule.val2 = second ? form.val2 : std::string();
  // AND wins should both flags be set; with neither, "0" goes with the second condition cleared
  // above.
  rule.logic = form.andOn ? "1" : form.orOn ? "2" : "0";
  rule.prompt = form.transfer && form.prompt ? "1" : "0";
  // Without an id the folder stays empty, which EvaluateRules reads as ignoring the clip.
  // CheckRuleForm therefore refuses a transfer with no category.
  if (form.transfer && form.categoryId) rule.folderName = std::to_string(*form.categoryId);
  if (form.transfer && form.paste) rule.pasteWin = form.pasteWindow;
  if (form.transfer && form.replace) {
    rule.repSrc = form.repSrc;
    rule.repNew = form.repNew;
  }
  return rule;
}

std::optional<FormProblem> CheckRuleForm(const RuleForm& form) {
  const bool second = form.andOn || form.orOn;
  if (text::TrimBlanks(form.name).empty()) return FormProblem{FormControl::Name, kEnterNameMessage};
  if (form.field1 < 0) return FormProblem{FormControl::Field1, kSelectFieldMessage};
  if (!IsKindField(form.field1) && form.op1 < 0)
    return FormProblem{FormControl::Op1, kSelectOperationMessage};
  if (second && form.field2 < 0) return FormProblem{FormControl::Field2, kSelectSecondFieldMessage};
  if (second && !IsKindField(form.field2) && form.op2 < 0)
    return FormProblem{FormControl::Op2, kSelectSecondOperationMessage};
  if (form.transfer && !form.categoryId)
    return FormProblem{FormControl::Categories, kSelectFolderMessage};
  // Patterns are compiled only when RuleFromForm would store them, so a bad entry left behind an
  // unticked box does not block the save.
  if (form.transfer && form.replace) {
    for (const std::string& entry : text::TextLines(form.repSrc)) {
      const std::optional<PatternError> error = CheckPattern(entry);
      if (!error) continue;
      // PCRE2 reports the offset in bytes; the message gives it in characters so that it fits what
      // the user sees after non-ASCII text.
      const std::size_t offset = CharactersBefore(entry, error->offset);
      return FormProblem{FormControl::RepSrc, "The search text \"" + entry +
                                                  "\" is not a valid regular expression:\r\n" +
                                                  error->message + " at offset " +
                                                  std::to_string(offset) + "."};
    }
  }
  return std::nullopt;
}

std::vector<ListPair> PairsFromLists(const std::string& searchList,
                                     const std::string& replacementList) {
  // As many as the rule applies.
  const std::vector<std::string> searches = text::TextLines(searchList, kMaxReplacementEntries);
  const std::vector<std::string> replacements =
      text::TextLines(replacementList, kMaxReplacementEntries);
  // The search list alone sets the number of rows. Searches "a", "b" with the single replacement
  // "x" give (a, x) and (b, empty).
  std::vector<ListPair> pairs(searches.empty() ? 1 : searches.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    // This test matters for the one row made when there are no searches, where index 0 would be
    // out of range.
    if (i < searches.size()) pairs[i].search = searches[i];
    if (i < replacements.size()) pairs[i].replacement = replacements[i];
  }
  return pairs;
}

std::string ListForBox(const std::string& list) {
  std::string shown;
  shown.reserve(list.size() + list.size() / 8);
  for (std::size_t i = 0; i < list.size(); ++i) {
    shown += list[i];
    // Only a CR without an LF after it gains one, the last character included: "a\rb\r\nc" becomes
    // "a\r\nb\r\nc", so existing CR LF pairs are not doubled.
    if (list[i] == '\r' && (i + 1 == list.size() || list[i + 1] != '\n')) shown += '\n';
  }
  return shown;
}

std::string ListFromBox(const std::string& boxText) {
  std::string list;
  list.reserve(boxText.size());
  for (std::size_t i = 0; i < boxText.size(); ++i) {
    // The CR of a pair is dropped and its LF then becomes the CR, so "a\r\nb\nc" turns into
    // "a\rb\rc" with one end per entry.
    if (boxText[i] == '\r' && i + 1 < boxText.size() && boxText[i + 1] == '\n') continue;
    list += boxText[i] == '\n' ? '\r' : boxText[i];
  }
  return list;
}

// Empty texts are written too, because entries are matched by position: skipping an empty
// replacement would shift the later ones onto the wrong searches. A text containing CR or LF would
// be split into several entries when read back.
std::pair<std::string, std::string> ListsFromPairs(const std::vector<ListPair>& pairs) {
  std::pair<std::string, std::string> lists;
  for (const ListPair& pair : pairs) {
    lists.first += pair.search + '\r';
    lists.second += pair.replacement + '\r';
  }
  return lists;
}

// Uses the same reader as EvaluateRules, so the editor lists the names that capture goes through.
std::vector<std::string> ParseRuleOrder(const std::string& text) { return RuleOrderNames(text); }

std::string FormatRuleOrder(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + "\r\n";
  return text;
}

}  // namespace rules
