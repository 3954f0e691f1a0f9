#include "rules/replacement.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "text/lines.h"

namespace rules {
namespace {

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextFree {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct JitStackFree {
  void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
};
using Code = std::unique_ptr<pcre2_code, CodeFree>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataFree>;
using MatchContext = std::unique_ptr<pcre2_match_context, MatchContextFree>;
using JitStack = std::unique_ptr<pcre2_jit_stack, JitStackFree>;
using Clock = std::chrono::steady_clock;

PCRE2_SPTR Units(std::string_view text) { return reinterpret_cast<PCRE2_SPTR>(text.data()); }

std::string ErrorText(int code) {
  PCRE2_UCHAR buffer[256];
  const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
  return length < 0 ? "PCRE2 error " + std::to_string(code)
                    : std::string(reinterpret_cast<const char*>(buffer), length);
}

void AppendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsWordStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsWordChar(char c) { return IsWordStart(c) || (c >= '0' && c <= '9'); }

// One match as the template sees it.
class Match {
 public:
  Match(const pcre2_code* code, pcre2_match_data* data, std::string_view subject)
      : code_(code), data_(data), subject_(subject) {
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups_);
  }
  bool HasGroup(unsigned long number) const { return number <= groups_; }
  int GroupNumber(const std::string& name) const {
    return pcre2_substring_number_from_name(code_, Units(name));
  }
  // An unset group inserts nothing.
  void AppendGroup(std::string& out, std::uint32_t number) const {
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_);
    if (number >= pcre2_get_ovector_count(data_)) return;
    const PCRE2_SIZE start = ovector[2 * number];
    const PCRE2_SIZE end = ovector[2 * number + 1];
    if (start == PCRE2_UNSET || end < start) return;
    out.append(subject_.substr(start, end - start));
  }

 private:
  const pcre2_code* code_;
  pcre2_match_data* data_;
  std::string_view subject_;
  std::uint32_t groups_ = 0;
};

// The template: $n and $<name> insert groups, $word is removed, a backslash
// escapes, and every other character, a lone $ included, is copied.
void Expand(std::string_view tmpl, const Match& match, std::string& out) {
  std::size_t i = 0;
  while (i < tmpl.size()) {
    const char c = tmpl[i];
    if (c == '\\' && i + 1 < tmpl.size()) {
      const char e = tmpl[i + 1];
      i += 2;
      switch (e) {
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'e': out += '\x1b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'x': {
          unsigned code = 0;
          int digits = 0;
          while (digits < 2 && i < tmpl.size() && HexValue(tmpl[i]) >= 0) {
            code = code * 16 + HexValue(tmpl[i++]);
            ++digits;
          }
          if (digits == 0) {
            out += 'x';
          } else {
            AppendUtf8(out, code);
          }
          break;
        }
        default: out += e;
      }
      continue;
    }
    if (c != '$' || i + 1 == tmpl.size()) {
      out += c;
      ++i;
      continue;
    }
    const char next = tmpl[i + 1];
    if (next >= '0' && next <= '9') {
      std::size_t end = i + 1;
      unsigned long number = 0;
      while (end < tmpl.size() && tmpl[end] >= '0' && tmpl[end] <= '9') {
        // Past a million no pattern has the group; stop counting before overflow.
        if (number < 1000000) number = number * 10 + (tmpl[end] - '0');
        ++end;
      }
      if (match.HasGroup(number)) {
        match.AppendGroup(out, static_cast<std::uint32_t>(number));
      } else {
        out.append(tmpl.substr(i, end - i));
      }
      i = end;
    } else if (next == '<' && tmpl.find('>', i + 2) != std::string_view::npos) {
      const std::size_t close = tmpl.find('>', i + 2);
      const int number = match.GroupNumber(std::string(tmpl.substr(i + 2, close - i - 2)));
      if (number >= 0) {
        match.AppendGroup(out, static_cast<std::uint32_t>(number));
      } else {
        out.append(tmpl.substr(i, close + 1 - i));
      }
      i = close + 1;
    } else if (IsWordStart(next)) {
      i += 2;
      while (i < tmpl.size() && IsWordChar(tmpl[i])) ++i;
    } else {
      out += c;
      ++i;
    }
  }
}

// Where the next character starts at or after `offset` (PCRE2 starts a UTF
// search only at a character).
PCRE2_SIZE NextCharacter(std::string_view subject, PCRE2_SIZE offset) {
  while (offset < subject.size() && (static_cast<unsigned char>(subject[offset]) & 0xC0) == 0x80) {
    ++offset;
  }
  return offset;
}

// A search entry compiled as every search uses it; null with the error when
// it does not compile.
Code Compile(std::string_view pattern, PatternError& error) {
  int code = 0;
  PCRE2_SIZE offset = 0;
  // MATCH_INVALID_UTF: text from other programs may hold broken UTF-8;
  // it must not fail the search, only never match inside the broken bytes.
  Code compiled(pcre2_compile(Units(pattern), pattern.size(),
                              PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF |
                                  PCRE2_USE_OFFSET_LIMIT,
                              &code, &offset, nullptr));
  if (!compiled) error = {ErrorText(code), static_cast<std::size_t>(offset)};
  return compiled;
}

constexpr PCRE2_SIZE kMaxWindow = 32;

// Replaces every match of one entry; false with the problem when a search
// fails or the deadline passes, and then `out` is not to be used.
// PCRE2's match limit counts per start position, so a pattern that stays just
// under it at each position of a long text could run for minutes. The search
// therefore goes through windows of start positions (the offset limit), each
// a bounded piece of work, with the clock read between them; a window grows
// while searches are quick. The cap keeps a window that grew on cheap text
// from meeting a costly stretch: it bounds the overshoot past the deadline to
// kMaxWindow start positions, each under the match limit.
bool ReplaceAll(const pcre2_code* code, std::string_view subject, std::string_view tmpl,
                pcre2_match_context* context, Clock::time_point deadline, std::string& out,
                std::string& problem) {
  MatchData data(pcre2_match_data_create_from_pattern(code, nullptr));
  if (!data) {
    problem = "out of memory";
    return false;
  }
  const Match match(code, data.get(), subject);
  PCRE2_SIZE copied = 0;
  PCRE2_SIZE start = 0;
  PCRE2_SIZE window = 1;
  while (start <= subject.size()) {
    const Clock::time_point before = Clock::now();
    if (before > deadline) {
      problem = "time limit exceeded";
      return false;
    }
    const PCRE2_SIZE lastStart = start + window;
    pcre2_set_offset_limit(context, lastStart);
    const int rc = pcre2_match(code, Units(subject), subject.size(), start, PCRE2_NOTEMPTY,
                               data.get(), context);
    const Clock::duration took = Clock::now() - before;
    if (took < std::chrono::milliseconds(2)) {
      window = std::min<PCRE2_SIZE>(window * 2, kMaxWindow);
    } else if (took > std::chrono::milliseconds(20)) {
      window = std::max<PCRE2_SIZE>(window / 8, 1);
    }
    if (rc == PCRE2_ERROR_NOMATCH) {
      if (lastStart >= subject.size()) break;
      start = NextCharacter(subject, lastStart + 1);
      continue;
    }
    if (rc < 0) {
      problem = ErrorText(rc);
      return false;
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    // \K can report a match that ends where the search began; it moves
    // nothing and would loop, so the search ends there.
    if (ovector[1] <= start || ovector[0] < copied || ovector[0] > ovector[1]) break;
    out.append(subject.substr(copied, ovector[0] - copied));
    Expand(tmpl, match, out);
    copied = start = ovector[1];
  }
  out.append(subject.substr(copied));
  return true;
}

}  // namespace

std::optional<PatternError> CheckPattern(std::string_view pattern) {
  PatternError error;
  if (Compile(pattern, error)) return std::nullopt;
  return error;
}

ReplacementResult ApplyReplacementList(std::string_view text, std::string_view searchList,
                                       std::string_view replacementList,
                                       std::chrono::milliseconds budget) {
  const Clock::time_point deadline = Clock::now() + budget;
  ReplacementResult result{std::string(text), {}};
  // One more than kept tells whether the list goes on.
  std::vector<std::string> searches = text::TextLines(searchList, kMaxReplacementEntries + 1);
  const bool cut = searches.size() > kMaxReplacementEntries;
  if (cut) searches.pop_back();
  const std::vector<std::string> replacements =
      text::TextLines(replacementList, kMaxReplacementEntries);

  MatchContext context(pcre2_match_context_create(nullptr));
  JitStack jitStack(pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr));
  if (context) {
    pcre2_set_match_limit(context.get(), kMatchLimit);
    pcre2_set_depth_limit(context.get(), kDepthLimit);
    pcre2_set_heap_limit(context.get(), kHeapLimitKib);
    if (jitStack) pcre2_jit_stack_assign(context.get(), nullptr, jitStack.get());
  }

  for (std::size_t i = 0; i < searches.size(); ++i) {
    const std::string& pattern = searches[i];
    // An empty entry can only match empty text, which is never replaced.
    if (pattern.empty()) continue;
    PatternError error;
    Code code = Compile(pattern, error);
    if (!code) {
      result.problems.push_back({ReplacementProblem::Kind::BadPattern, i,
                                 error.message + " at offset " + std::to_string(error.offset)});
      continue;
    }
    // Without the JIT (not built for every target) the interpreter runs,
    // under the same limits.
    pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
    if (!context) {
      result.problems.push_back({ReplacementProblem::Kind::LimitHit, i, "out of memory"});
      continue;
    }
    std::string replaced;
    std::string problem;
    const std::string_view tmpl =
        i < replacements.size() ? std::string_view(replacements[i]) : std::string_view();
    if (ReplaceAll(code.get(), result.text, tmpl, context.get(), deadline, replaced, problem)) {
      result.text = std::move(replaced);
    } else {
      result.problems.push_back({ReplacementProblem::Kind::LimitHit, i, problem});
    }
  }
  if (cut) {
    result.problems.push_back({ReplacementProblem::Kind::LimitHit, kMaxReplacementEntries,
                               "left out with the entries after it: a list holds at most " +
                                   std::to_string(kMaxReplacementEntries) + " entries"});
  }
  return result;
}

}  // namespace rules
