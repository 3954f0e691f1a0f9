// What the rules cost one copy: EvaluateRules over 50 stored rules, then the
// matching rule's replacement list on the clip's text and on its name, on a
// store file as the program has it. Then the worst backtracking patterns we
// know of, bounded only by the limits of ApplyReplacementList: the time until
// it returns is the time the capture waits. Plain C++, so that the Windows
// build runs it under Wine too. Prints medians; asserts nothing.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "rules/replacement.h"
#include "rules/rule_store.h"
#include "store/database.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 7;
constexpr int kRules = 50;

// The five entries every rule carries: phone numbers, runs of blanks, dates,
// URLs and a word's case.
const char* const kSearches[] = {
    R"(\(?(\d{3})\)?[-. ]?(\d{3})[-. ](\d{4}))",
    R"([ \t]{2,})",
    R"((\d{1,2})/(\d{1,2})/(\d{4}))",
    R"(https?://([^/\s]+)\S*)",
    R"(\bstashling\b)",
};
const char* const kReplacements[] = {"+1 $1-$2-$3", " ", "$3-$1-$2", "<$1>", "Stashling"};

std::string List(const char* const (&entries)[5]) {
  std::string list;
  for (const char* entry : entries) list += std::string(entry) + "\r";
  return list;
}

// Each condition below is false for the benchmark clip, whichever of its
// fields and operations it uses, so every rule before the last is read and
// fails.
struct Condition {
  const char *field, *op, *value;
};
const Condition kFalse[] = {
    {"0", "0", "zqxj marker"},  {"0", "1", "call"},          {"0", "2", "call me"},
    {"1", "0", "Excel"},        {"1", "1", "notepad"},       {"1", "2", "Untitled - Notepad"},
    {"1", "3", "Report.txt - Notepad"},
    {"2", "0", "intranet"},     {"2", "1", "example.com"},   {"2", "2", "https://other.org/"},
    {"2", "3", "https://example.com/page"},
    {"3", "0", "invoice"},      {"3", "1", "call"},          {"3", "2", "x"},
    {"5", "-", ""},             {"6", "-", ""},              {"7", "-", ""},
};
const Condition kTrue[] = {{"4", "-", ""}, {"1", "0", " NOTEPAD "}, {"3", "1", "zqxj"}};

const char* const kWindow = "Report.txt - Notepad";
const char* const kUrl = "https://example.com/page";

std::string Paragraph() {
  return "Call  stashling support at (555) 123-4567 or 555.987.6543 before 12/31/2024;\t\t"
         "notes at https://example.com/notes?id=42 and http://intranet.local/a/b .  ";
}

std::string TextOf(std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += Paragraph();
  text.resize(bytes);
  return text;
}

class TempStore {
 public:
  TempStore() {
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() /
              ("stashling-rules-bench-" + std::to_string(random()));
    std::filesystem::create_directories(folder_);
    db.Open((folder_ / "stashling.db3").string());
    store::CreateTables(db);
  }
  ~TempStore() {
    db.Close();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  store::Database db;

 private:
  std::filesystem::path folder_;
};

// 50 rules, each with 5 entries; the last one matches when `lastMatches`.
void WriteRules(store::Database& db, bool lastMatches) {
  db.ExecSQL("BEGIN");
  db.ExecSQL("DELETE FROM RULES");
  const std::string searches = List(kSearches);
  const std::string replacements = List(kReplacements);
  std::string order;
  const int nFalse = sizeof kFalse / sizeof kFalse[0];
  for (int i = 0; i < kRules; ++i) {
    const std::string name = "rule " + std::to_string(i);
    // Logic 0 alone, 1 with a true second condition, 2 with a false one:
    // none of them holds.
    const std::string logic = std::to_string(i % 3);
    const Condition first = lastMatches && i == kRules - 1 ? kTrue[1] : kFalse[i % nFalse];
    Condition second = logic == "1" ? kTrue[i % 3] : kFalse[(i * 7 + 3) % nFalse];
    if (logic == "0" && i % 2 == 0) second = {"-", "-", ""};
    store::Statement insert = db.Prepare(
        "INSERT INTO RULES (Name,Field1,Op1,Val1,Field2,Op2,Val2,Logic,FolderName,Prompt,"
        "PasteWin,RepSrc,RepNew) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const std::string values[] = {name,         first.field, first.op,     first.value,
                                  second.field, second.op,   second.value, logic,
                                  "3",          "0",         "",           searches,
                                  replacements};
    for (int column = 0; column < 13; ++column) insert.BindText(column + 1, values[column]);
    insert.Step();
    order += name + "\r\n";
  }
  store::WriteSetting(db, "RuleSeq", order);
  db.ExecSQL("COMMIT");
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Runs `work` kRuns times; prints the median, min and max in ms and the
// note `work` leaves in its last run.
void Row(const std::string& label, const std::function<std::string()>& work) {
  std::vector<double> times;
  std::string note;
  for (int run = 0; run < kRuns; ++run) {
    const Clock::time_point start = Clock::now();
    note = work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::printf("%-44s %9.1f %9.1f %9.1f  %s\n", label.c_str(), Median(times),
              *std::min_element(times.begin(), times.end()),
              *std::max_element(times.begin(), times.end()), note.c_str());
  std::fflush(stdout);
}

std::string Problems(const rules::ReplacementResult& result) {
  std::string note;
  for (const rules::ReplacementProblem& problem : result.problems) {
    note += (note.empty() ? "" : "; ") + std::string("entry ") + std::to_string(problem.entry) +
            ": " + problem.message;
  }
  return note;
}

// One copy as the capture makes it: the rules decide, then the matching
// rule's list rewrites the text and the name.
std::string Copy(rules::StoreRuleSource& source, const std::string& text) {
  rules::ClipFacts clip;
  clip.text = text;
  clip.name = text.substr(0, 200);
  clip.windowTitle = kWindow;
  clip.url = kUrl;
  clip.kindCode = rules::kKindText;
  const rules::RuleOutcome outcome = rules::EvaluateRules(source, clip, "1");
  if (outcome.searchList.empty()) return outcome.ruleName.empty() ? "no rule matched" : "";
  const auto onText =
      rules::ApplyReplacementList(clip.text, outcome.searchList, outcome.replacementList);
  const auto onName =
      rules::ApplyReplacementList(clip.name, outcome.searchList, outcome.replacementList);
  std::string note = "matched " + outcome.ruleName + ", text " + std::to_string(text.size()) +
                     " -> " + std::to_string(onText.text.size()) + " bytes";
  const std::string problems = Problems(onText) + Problems(onName);
  return problems.empty() ? note : note + ", " + problems;
}

// Whether the JIT compiles the entries and finds the same matches as the
// interpreter on `text` (valid UTF-8, so no check per call).
void CheckJit(const std::string& text) {
  int jitBuilt = 0;
  pcre2_config(PCRE2_CONFIG_JIT, &jitBuilt);
  int compiled = 0, agree = 0, matches = 0;
  for (const char* entry : kSearches) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(entry), PCRE2_ZERO_TERMINATED,
                                     PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_UTF, &error, &offset,
                                     nullptr);
    if (!code) continue;
    const bool jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
    compiled += jit;
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    auto run = [&](std::uint32_t options) {
      std::vector<PCRE2_SIZE> found;
      PCRE2_SIZE start = 0;
      while (pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start,
                         options | PCRE2_NOTEMPTY | PCRE2_NO_UTF_CHECK, data, nullptr) > 0) {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        found.insert(found.end(), ovector, ovector + 2);
        start = ovector[1];
      }
      return found;
    };
    const std::vector<PCRE2_SIZE> byJit = run(0);
    agree += jit && byJit == run(PCRE2_NO_JIT);
    matches += static_cast<int>(byJit.size() / 2);
    pcre2_match_data_free(data);
    pcre2_code_free(code);
  }
  std::printf("JIT %s; compiled %d of 5 entries; %d of 5 find the interpreter's matches (%d)\n\n",
              jitBuilt ? "built in" : "not built", compiled, agree, matches);
  std::fflush(stdout);
}

struct Hostile {
  const char* label;
  const char* pattern;
  std::string text;
};

std::string Repeat(const std::string& piece, std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += piece;
  text.resize(bytes);
  return text;
}

}  // namespace

int main() {
  TempStore store;
  rules::StoreRuleSource source(store.db);
  const std::string kilobyte = TextOf(1024), megabyte = TextOf(1024 * 1024);
  CheckJit(megabyte);

  std::printf("%-44s %9s %9s %9s\n", "per copy (median of 7)", "median ms", "min", "max");
  WriteRules(store.db, true);
  Row("50 rules, last matches, 1 KB text", [&] { return Copy(source, kilobyte); });
  Row("50 rules, last matches, 1 MB text", [&] { return Copy(source, megabyte); });
  WriteRules(store.db, false);
  Row("50 rules, none matches, 1 KB text", [&] { return Copy(source, kilobyte); });
  Row("50 rules, none matches, 1 MB text", [&] { return Copy(source, megabyte); });

  const std::size_t k100 = 100 * 1024;
  // Runs of a's a little shorter than what costs one start position the
  // match limit (19 for the interpreter, 20 for the JIT, which counts
  // differently), so no search stops at the limit and only the time budget
  // ends the work. Before `.{0,30}?` every start position reaches a run and
  // costs that much. The x's are cheap: the search window grows on them to
  // its cap, and the first full window starts 30 x's before the runs.
  auto runs = [](int length) { return Repeat("a", length) + " "; };
  auto capped = [&](int length) { return Repeat("x", 938) + Repeat(runs(length), k100 - 938); };
  const Hostile hostile[] = {
      {"(a+)+$ on a...ab", "(a+)+$", Repeat("a", k100 - 1) + "b"},
      {"(a|aa)+$ on a...ab", "(a|aa)+$", Repeat("a", k100 - 1) + "b"},
      {"(\\w+\\s?)*$ on words then !", "(\\w+\\s?)*$", Repeat("word ", k100 - 1) + "!"},
      {"(a+)+$ on runs of 21 a's", "(a+)+$", Repeat(runs(21), k100)},
      {".{0,30}?(a+)+$ on x's, runs of 19 a's", ".{0,30}?(a+)+$", capped(19)},
      {".{0,30}?(a+)+$ on x's, runs of 20 a's", ".{0,30}?(a+)+$", capped(20)},
  };
  std::printf("\n%-44s %9s %9s %9s\n", "hostile entry, 100 KB text + its name", "median ms",
              "min", "max");
  for (const Hostile& entry : hostile) {
    Row(entry.label, [&] {
      const auto onText = rules::ApplyReplacementList(entry.text, entry.pattern, "");
      const auto onName = rules::ApplyReplacementList(entry.text.substr(0, 200), entry.pattern, "");
      return "text: " + (onText.problems.empty() ? "done" : Problems(onText)) +
             ", name: " + (onName.problems.empty() ? "done" : Problems(onName));
    });
  }
  return 0;
}
