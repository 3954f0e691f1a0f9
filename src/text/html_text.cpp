/*
 * Turns HTML into plain text in one forward pass over the bytes. HtmlReader keeps its place in at_
 * and sends each '<' to Markup, each '&' to CharacterReference and the rest through DecodeUtf8 to
 * Text. Markup names the tag and moves past it before StartTag or EndTag act on it. What is shown
 * goes to TextWriter, which holds blanks and block breaks back until a character follows, so that
 * neighbouring blocks share their breaks. The state of reader and writer is not reset, so a reader
 * serves for one Read.
 */
#include "text/html_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>

#include "text/utf.h"

namespace text {

namespace {

// The name stands without '&' and ';', and its case counts: "Dagger" and "dagger" are two
// different characters.
struct Entity {
  std::string_view name;
  char32_t cp;
};

// The named character references of HTML 4 and &apos;, sorted by name as
// bytes compare.
constexpr Entity kEntities[] = {
    {"AElig", 0xC6}, {"Aacute", 0xC1}, {"Acirc", 0xC2}, {"Agrave", 0xC0}, {"Alpha", 0x391},
    {"Aring", 0xC5}, {"Atilde", 0xC3}, {"Auml", 0xC4}, {"Beta", 0x392}, {"Ccedil", 0xC7},
    {"Chi", 0x3A7}, {"Dagger", 0x2021}, {"Delta", 0x394}, {"ETH", 0xD0}, {"Eacute", 0xC9},
    {"Ecirc", 0xCA}, {"Egrave", 0xC8}, {"Epsilon", 0x395}, {"Eta", 0x397}, {"Euml", 0xCB},
    {"Gamma", 0x393}, {"Iacute", 0xCD}, {"Icirc", 0xCE}, {"Igrave", 0xCC}, {"Iota", 0x399},
    {"Iuml", 0xCF}, {"Kappa", 0x39A}, {"Lambda", 0x39B}, {"Mu", 0x39C}, {"Ntilde", 0xD1},
    {"Nu", 0x39D}, {"OElig", 0x152}, {"Oacute", 0xD3}, {"Ocirc", 0xD4}, {"Ograve", 0xD2},
    {"Omega", 0x3A9}, {"Omicron", 0x39F}, {"Oslash", 0xD8}, {"Otilde", 0xD5}, {"Ouml", 0xD6},
    {"Phi", 0x3A6}, {"Pi", 0x3A0}, {"Prime", 0x2033}, {"Psi", 0x3A8}, {"Rho", 0x3A1},
    {"Scaron", 0x160}, {"Sigma", 0x3A3}, {"THORN", 0xDE}, {"Tau", 0x3A4}, {"Theta", 0x398},
    {"Uacute", 0xDA}, {"Ucirc", 0xDB}, {"Ugrave", 0xD9}, {"Upsilon", 0x3A5}, {"Uuml", 0xDC},
    {"Xi", 0x39E}, {"Yacute", 0xDD}, {"Yuml", 0x178}, {"Zeta", 0x396}, {"aacute", 0xE1},
    {"acirc", 0xE2}, {"acute", 0xB4}, {"aelig", 0xE6}, {"agrave", 0xE0}, {"alefsym", 0x2135},
    {"alpha", 0x3B1}, {"amp", 0x26}, {"and", 0x2227}, {"ang", 0x2220}, {"apos", 0x27},
    {"aring", 0xE5}, {"asymp", 0x2248}, {"atilde", 0xE3}, {"auml", 0xE4}, {"bdquo", 0x201E},
    {"beta", 0x3B2}, {"brvbar", 0xA6}, {"bull", 0x2022}, {"cap", 0x2229}, {"ccedil", 0xE7},
    {"cedil", 0xB8}, {"cent", 0xA2}, {"chi", 0x3C7}, {"circ", 0x2C6}, {"clubs", 0x2663},
    {"cong", 0x2245}, {"copy", 0xA9}, {"crarr", 0x21B5}, {"cup", 0x222A}, {"curren", 0xA4},
    {"dArr", 0x21D3}, {"dagger", 0x2020}, {"darr", 0x2193}, {"deg", 0xB0}, {"delta", 0x3B4},
    {"diams", 0x2666}, {"divide", 0xF7}, {"eacute", 0xE9}, {"ecirc", 0xEA}, {"egrave", 0xE8},
    {"empty", 0x2205}, {"emsp", 0x2003}, {"ensp", 0x2002}, {"epsilon", 0x3B5}, {"equiv", 0x2261},
    {"eta", 0x3B7}, {"eth", 0xF0}, {"euml", 0xEB}, {"euro", 0x20AC}, {"exist", 0x2203},
    {"fnof", 0x192}, {"forall", 0x2200}, {"frac12", 0xBD}, {"frac14", 0xBC}, {"frac34", 0xBE},
    {"frasl", 0x2044}, {"gamma", 0x3B3}, {"ge", 0x2265}, {"gt", 0x3E}, {"hArr", 0x21D4},
    {"harr", 0x2194}, {"hearts", 0x2665}, {"hellip", 0x2026}, {"iacute", 0xED}, {"icirc", 0xEE},
    {"iexcl", 0xA1}, {"igrave", 0xEC}, {"image", 0x2111}, {"infin", 0x221E}, {"int", 0x222B},
    {"iota", 0x3B9}, {"iquest", 0xBF}, {"isin", 0x2208}, {"iuml", 0xEF}, {"kappa", 0x3BA},
    {"lArr", 0x21D0}, {"lambda", 0x3BB}, {"lang", 0x2329}, {"laquo", 0xAB}, {"larr", 0x2190},
    {"lceil", 0x2308}, {"ldquo", 0x201C}, {"le", 0x2264}, {"lfloor", 0x230A}, {"lowast", 0x2217},
    {"loz", 0x25CA}, {"lrm", 0x200E}, {"lsaquo", 0x2039}, {"lsquo", 0x2018}, {"lt", 0x3C},
    {"macr", 0xAF}, {"mdash", 0x2014}, {"micro", 0xB5}, {"middot", 0xB7}, {"minus", 0x2212},
    {"mu", 0x3BC}, {"nabla", 0x2207}, {"nbsp", 0xA0}, {"ndash", 0x2013}, {"ne", 0x2260},
    {"ni", 0x220B}, {"not", 0xAC}, {"notin", 0x2209}, {"nsub", 0x2284}, {"ntilde", 0xF1},
    {"nu", 0x3BD}, {"oacute", 0xF3}, {"ocirc", 0xF4}, {"oelig", 0x153}, {"ograve", 0xF2},
    {"oline", 0x203E}, {"omega", 0x3C9}, {"omicron", 0x3BF}, {"oplus", 0x2295}, {"or", 0x2228},
    {"ordf", 0xAA}, {"ordm", 0xBA}, {"oslash", 0xF8}, {"otilde", 0xF5}, {"otimes", 0x2297},
    {"ouml", 0xF6}, {"para", 0xB6}, {"part", 0x2202}, {"permil", 0x2030}, {"perp", 0x22A5},
    {"phi", 0x3C6}, {"pi", 0x3C0}, {"piv", 0x3D6}, {"plusmn", 0xB1}, {"pound", 0xA3},
    {"prime", 0x2032}, {"prod", 0x220F}, {"prop", 0x221D}, {"psi", 0x3C8}, {"quot", 0x22},
    {"rArr", 0x21D2}, {"radic", 0x221A}, {"rang", 0x232A}, {"raquo", 0xBB}, {"rarr", 0x2192},
    {"rceil", 0x2309}, {"rdquo", 0x201D}, {"real", 0x211C}, {"reg", 0xAE}, {"rfloor", 0x230B},
    {"rho", 0x3C1}, {"rlm", 0x200F}, {"rsaquo", 0x203A}, {"rsquo", 0x2019}, {"sbquo", 0x201A},
    {"scaron", 0x161}, {"sdot", 0x22C5}, {"sect", 0xA7}, {"shy", 0xAD}, {"sigma", 0x3C3},
    {"sigmaf", 0x3C2}, {"sim", 0x223C}, {"spades", 0x2660}, {"sub", 0x2282}, {"sube", 0x2286},
    {"sum", 0x2211}, {"sup", 0x2283}, {"sup1", 0xB9}, {"sup2", 0xB2}, {"sup3", 0xB3},
    {"supe", 0x2287}, {"szlig", 0xDF}, {"tau", 0x3C4}, {"there4", 0x2234}, {"theta", 0x3B8},
    {"thetasym", 0x3D1}, {"thinsp", 0x2009}, {"thorn", 0xFE}, {"tilde", 0x2DC}, {"times", 0xD7},
    {"trade", 0x2122}, {"uArr", 0x21D1}, {"uacute", 0xFA}, {"uarr", 0x2191}, {"ucirc", 0xFB},
    {"ugrave", 0xF9}, {"uml", 0xA8}, {"upsih", 0x3D2}, {"upsilon", 0x3C5}, {"uuml", 0xFC},
    {"weierp", 0x2118}, {"xi", 0x3BE}, {"yacute", 0xFD}, {"yen", 0xA5}, {"yuml", 0xFF},
    {"zeta", 0x3B6}, {"zwj", 0x200D}, {"zwnj", 0x200C},
};

// What the references &#128; to &#159; stand for: the characters of
// Windows-1252 there, as browsers read them; 0 where that code page has none.
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// CharacterReference returns this rather than nullopt for a number that names no character, so
// that its digits are consumed and do not show up as text.
constexpr char32_t kReplacement = 0xFFFD;

bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }
// ASCII only and independent of the locale; bytes of a multi-byte UTF-8 character pass through
// unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the first argument is folded. The second must be in lower case already, since a capital in
// it could never match.
bool EqualsFolded(std::string_view a, std::string_view lowerB) {
  if (a.size() != lowerB.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != lowerB[i]) return false;
  }
  return true;
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(),
                     [name](std::string_view n) { return EqualsFolded(name, n); });
}

// Elements whose content is not shown (and is not parsed for tags).
bool IsHiddenRawText(std::string_view name) {
  // StartTag asks this before BlockBreaks, so these elements leave neither text nor a line break
  // behind.
  return IsOneOf(name, {"script", "style", "title", "noscript", "noembed", "noframes", "iframe"});
}

// The three names are in kBlocks as well, because a preformatted element also starts and ends on
// its own line.
bool IsPreformatted(std::string_view name) { return IsOneOf(name, {"pre", "textarea", "listing"}); }

// The line breaks a block element needs before and after it; 0 for inline ones.
int BlockBreaks(std::string_view name) {
  // Two breaks leave one empty line between paragraphs.
  if (EqualsFolded(name, "p")) return 2;
  // Cells (td, th) are missing here on purpose: StartTag separates them by tabs, and their end
  // tags do nothing. Names must be in lower case for EqualsFolded.
  static constexpr std::string_view kBlocks[] = {
      "address", "article", "aside",  "blockquote", "body",   "caption", "center", "dd",
      "details", "dialog",  "dir",    "div",        "dl",     "dt",      "fieldset",
      "figcaption", "figure", "footer", "form",     "h1",     "h2",      "h3",     "h4",
      "h5",      "h6",      "header", "hgroup",     "hr",     "html",    "legend", "li",
      "listing", "main",    "menu",   "nav",        "ol",     "option",  "pre",    "section",
      "summary", "table",   "tbody",  "textarea",   "tfoot",  "thead",   "tr",     "ul"};
  for (std::string_view block : kBlocks) {
    if (EqualsFolded(name, block)) return 1;
  }
  return 0;
}

// The output, with the line breaks blocks ask for held back until text
// follows them, and collapsed white space held back as one blank.
class TextWriter {
 public:
  // Writes a character that is shown as it is, with no collapsing. What was held back has to go
  // out first, and after the character the output no longer ends with a line break.
  void Char(char32_t cp) {
    Flush();
    AppendUtf8(out_, cp);
    breaksAtEnd_ = 0;
    lineStart_ = false;
  }
  // White space outside preformatted text.
  void Space() {
    // At the start of a line the blank is dropped at once. Elsewhere a run of blanks only sets the
    // flag again, so it comes out as one blank at most.
    if (!lineStart_) pendingSpace_ = true;
  }
  // A line break of the text itself: <br>, or one inside preformatted text.
  void HardBreak() {
    pendingSpace_ = false;  // a blank before a line break is not shown
    // Breaks owed to a block come before the break of the text and are not merged with it:
    // "<p>a</p><br>b" puts two for the paragraph and one for <br> between a and b.
    Flush();
    out_ += "\r\n";
    ++breaksAtEnd_;
    lineStart_ = true;
  }
  // A tab between table cells, in place of the blank before it.
  void CellSeparator() {
    pendingSpace_ = false;
    Char(U'\t');
  }
  // Neighbouring boundaries share their breaks, as the largest request wins over the sum:
  // "</p><div>" asks for 2 and then 1, and gets 2.
  void BlockBoundary(int breaks) {
    pendingSpace_ = false;
    pending_ = std::max(pending_, breaks);
  }
  // Breaks and blanks still held back are never written. The trimming is for those already in
  // out_, from <br>, no-break spaces or preformatted text.
  std::string Finish() {
    // Trailing blanks and line breaks, and line breaks at the start, go.
    std::size_t end = out_.size();
    while (end > 0 && (out_[end - 1] == ' ' || out_[end - 1] == '\t' || out_[end - 1] == '\r' ||
                       out_[end - 1] == '\n'))
      --end;
    out_.resize(end);
    std::size_t start = 0;
    while (start < out_.size() && (out_[start] == '\r' || out_[start] == '\n')) ++start;
    // Blanks at the start stay, so the indentation of a first preformatted line survives.
    return out_.substr(start);
  }

 private:
  // Settles what is held back, just before something is written. Breaks take precedence over a
  // blank, and both requests are cleared whether or not they produced output.
  void Flush() {
    // Before any output a block asks for nothing, so the text does not open with empty lines.
    if (pending_ > 0 && !out_.empty()) {
      // Only the missing breaks are added. After "a<br>" the output ends with one, so a following
      // div adds none and a following p adds one.
      for (int i = breaksAtEnd_; i < pending_; ++i) out_ += "\r\n";
      breaksAtEnd_ = std::max(breaksAtEnd_, pending_);
      lineStart_ = true;
      // The blank in "</p> <p>" comes after BlockBoundary, while lineStart_ is still false, and so
      // gets recorded. It is dropped here, or the new line would begin with it.
      pendingSpace_ = false;
    }
    pending_ = 0;
    if (pendingSpace_ && !lineStart_) out_ += ' ';
    pendingSpace_ = false;
  }

  std::string out_;
  int pending_ = 0;      // line breaks a block boundary asks for
  int breaksAtEnd_ = 0;  // line breaks the output already ends with
  // True before the first character too, so that leading white space is dropped.
  bool lineStart_ = true;
  bool pendingSpace_ = false;
};

// The character reference at html[at] ('&'), moving at past it; nullopt,
// with at unchanged, when it is none.
std::optional<char32_t> CharacterReference(std::string_view html, std::size_t& at) {
  // Works on a copy of the position; at is only written once the reference is known to be good.
  std::size_t i = at + 1;
  if (i < html.size() && html[i] == '#') {
    ++i;
    const bool hex = i < html.size() && (html[i] == 'x' || html[i] == 'X');
    if (hex) ++i;
    const std::size_t digitsStart = i;
    std::uint32_t value = 0;
    bool tooLarge = false;
    while (i < html.size()) {
      const char c = html[i];
      int digit;
      if (IsAsciiDigit(c)) {
        digit = c - '0';
      } else if (hex && Lower(c) >= 'a' && Lower(c) <= 'f') {
        digit = Lower(c) - 'a' + 10;
      } else {
        break;
      }
      value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
      // Beyond the last code point it stays invalid however it goes on.
      if (value > 0x10FFFF) {
        tooLarge = true;
        // Clamping keeps the next step within 32 bits: 0x110000 * 16 + 15 is 0x110000F. Without it
        // a long row of digits could wrap round to a valid character.
        value = 0x110000;
      }
      ++i;
    }
    // "&#;" and "&#x" without digits are no references and stay visible as typed.
    if (i == digitsStart) return std::nullopt;
    // The semicolon is optional after a number, unlike after a name: "&#65 b" gives "A b".
    if (i < html.size() && html[i] == ';') ++i;
    at = i;
    if (tooLarge || value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return kReplacement;
    if (value >= 0x80 && value <= 0x9F) {
      const char16_t mapped = kWindows1252[value - 0x80];
      // A hole in the table passes the number through: "&#129;" gives U+0081, while "&#128;" gives
      // U+20AC.
      return mapped ? char32_t(mapped) : char32_t(value);
    }
    return char32_t(value);
  }
  // A name of letters and digits closed by a semicolon.
  constexpr std::size_t kLongestName = 8;  // "thetasym"
  // The scan stops after nine characters, one more than the longest name, so a long run of letters
  // after '&' costs little. A new entity with a longer name needs kLongestName raised.
  const std::size_t nameStart = i;
  while (i < html.size() && IsAsciiAlnum(html[i]) && i - nameStart <= kLongestName) ++i;
  if (i == nameStart || i >= html.size() || html[i] != ';') return std::nullopt;
  const std::string_view name = html.substr(nameStart, i - nameStart);
  // The binary search relies on the byte order of kEntities, with capitals before small letters.
  // An entry added out of order may not be found, or may hide others.
  const auto found = std::lower_bound(std::begin(kEntities), std::end(kEntities), name,
                                      [](const Entity& e, std::string_view n) { return e.name < n; });
  if (found == std::end(kEntities) || found->name != name) return std::nullopt;
  // Past the semicolon, and the result is not scanned again: "&amp;lt;" gives the text "&lt;".
  at = i + 1;
  return found->cp;
}

class HtmlReader {
 public:
  explicit HtmlReader(std::string_view html) : html_(html) {}

  // Each branch moves at_ forward by at least one byte, which is what ends the loop.
  std::string Read() {
    while (at_ < html_.size()) {
      const char c = html_[at_];
      if (c == '<') {
        Markup();
      } else if (c == '&') {
        if (const std::optional<char32_t> cp = CharacterReference(html_, at_)) {
          Text(*cp);
        } else {
          Text(U'&');
          ++at_;
        }
      } else {
        // The argument is decoded before Text runs, so at_ is already past the character and Text
        // can check whether an LF follows a CR.
        Text(DecodeUtf8(html_, at_));
      }
    }
    return out_.Finish();
  }

 private:
  // Expects at_ to be past the character already when cp is a CR, as it then steps over the LF of
  // a CR LF pair. Otherwise one break would count as two.
  void Text(char32_t cp) {
    if (cp == 0) return;
    const bool newline = cp == U'\n' || cp == U'\r';
    if (skipNewline_) {
      // The first character after the tag settles it, whatever it is, so at most one line break is
      // swallowed.
      skipNewline_ = false;
      // A line break right after <pre> is not part of its text.
      if (newline) {
        if (cp == U'\r' && at_ < html_.size() && html_[at_] == '\n') ++at_;
        return;
      }
    }
    if (preDepth_ > 0) {
      if (newline) {
        if (cp == U'\r' && at_ < html_.size() && html_[at_] == '\n') ++at_;
        out_.HardBreak();
      } else if (cp == U'\f') {
        out_.Char(U' ');
      } else {
        out_.Char(cp);
      }
      return;
    }
    // The range check must come before the cast: U+0120 cut to a char would be 0x20 and pass for a
    // blank.
    if (cp < 0x80 && IsHtmlSpace(static_cast<char>(cp))) {
      out_.Space();
    } else if (cp == 0xA0) {
      // Char, not Space, so that several no-break spaces in a row do not collapse.
      out_.Char(U' ');  // kept, but as the blank a copied page's text holds
    } else {
      out_.Char(cp);
    }
  }

  // At '<': a tag, a comment or a declaration is skipped; anything else is text.
  void Markup() {
    const std::size_t next = at_ + 1;
    if (next >= html_.size()) {
      Text(U'<');
      ++at_;
      return;
    }
    const char c = html_[next];
    if (c == '!') {
      if (html_.compare(next, 3, "!--") == 0) {
        const std::size_t end = html_.find("-->", next + 3);
        // "<!-->" and "<!--->" close themselves.
        if (html_.compare(next + 3, 1, ">") == 0) {
          at_ = next + 4;
        } else if (html_.compare(next + 3, 2, "->") == 0) {
          at_ = next + 5;
        } else {
          // A comment that never closes hides the rest of the data.
          at_ = end == std::string_view::npos ? html_.size() : end + 3;
        }
      } else {
        SkipPast('>', next);
      }
      return;
    }
    if (c == '?') {
      SkipPast('>', next);
      return;
    }
    if (c == '/') {
      if (next + 1 < html_.size() && IsAsciiLetter(html_[next + 1])) {
        const std::string_view name = TagName(next + 1);
        // The name is a view into html_, so it stays valid when at_ moves on. Quotes are not
        // heeded in an end tag: the first '>' ends it.
        SkipPast('>', next + 1 + name.size());
        EndTag(name);
      } else if (next + 1 < html_.size() && html_[next + 1] == '>') {
        at_ = next + 2;  // "</>" is nothing
      } else {
        SkipPast('>', next);
      }
      return;
    }
    // A '<' before a blank, a digit or the like is text, so "a < b" is kept whole.
    if (!IsAsciiLetter(c)) {
      Text(U'<');
      ++at_;
      return;
    }
    const std::string_view name = TagName(next);
    // The attributes must be skipped before StartTag, because SkipRawText starts its search at
    // at_.
    const bool selfClosing = SkipAttributes(next + name.size());
    StartTag(name, selfClosing);
  }

  std::string_view TagName(std::size_t from) const {
    std::size_t end = from;
    while (end < html_.size() && !IsHtmlSpace(html_[end]) && html_[end] != '/' && html_[end] != '>')
      ++end;
    return html_.substr(from, end - from);
  }

  void SkipPast(char c, std::size_t from) {
    const std::size_t end = html_.find(c, from);
    at_ = end == std::string_view::npos ? html_.size() : end + 1;
  }

  // Past the attributes and the '>' of a start tag; a quoted value may hold
  // '>'. True when the tag ends with "/>".
  bool SkipAttributes(std::size_t from) {
    std::size_t i = from;
    // A quote opens a value only after '=', with blanks allowed between. A stray quote elsewhere
    // in the tag therefore cannot hide its '>'.
    bool afterEquals = false;
    char last = 0;
    while (i < html_.size()) {
      const char c = html_[i];
      if (c == '>') {
        at_ = i + 1;
        return last == '/';
      }
      if (afterEquals && (c == '"' || c == '\'')) {
        const std::size_t close = html_.find(c, i + 1);
        if (close == std::string_view::npos) break;
        i = close + 1;
        afterEquals = false;
        // Recording the quote keeps a slash inside the value from counting: <a href="/"> is not
        // self-closing.
        last = c;
        continue;
      }
      if (c == '=') {
        afterEquals = true;
      } else if (!IsHtmlSpace(c)) {
        afterEquals = false;
      }
      last = c;
      ++i;
    }
    at_ = html_.size();  // a tag that never closes takes the rest with it
    return false;
  }

  void StartTag(std::string_view name, bool selfClosing) {
    if (EqualsFolded(name, "br")) {
      out_.HardBreak();
      return;
    }
    if (IsHiddenRawText(name)) {
      // A self-closed <script/> has no content here; looking for its end tag would swallow the
      // text after it.
      if (!selfClosing) SkipRawText(name);
      return;
    }
    if (EqualsFolded(name, "tr")) {
      cellsInRow_ = 0;
    } else if (EqualsFolded(name, "td") || EqualsFolded(name, "th")) {
      // Tests the count before raising it, so the first cell gets no tab and three cells get two.
      if (cellsInRow_++ > 0) out_.CellSeparator();
      return;
    }
    if (const int breaks = BlockBreaks(name)) out_.BlockBoundary(breaks);
    // A self-closed <pre/> has no end tag to lower the depth again, and would turn the rest of the
    // page into preformatted text.
    if (IsPreformatted(name) && !selfClosing) {
      ++preDepth_;
      skipNewline_ = true;
    }
  }

  void EndTag(std::string_view name) {
    // With "<pre></pre>" nothing used up the flag; left set, it would swallow a line break after
    // the element.
    skipNewline_ = false;
    if (EqualsFolded(name, "br")) {
      out_.HardBreak();  // "</br>" is read as <br> by browsers
      return;
    }
    // A stray "</pre>" must not take the depth below zero, or the next <pre> would only bring it
    // back to 0 and have no effect.
    if (IsPreformatted(name) && preDepth_ > 0) --preDepth_;
    // Cells that follow without a <tr> of their own then start afresh, without a leading tab.
    if (EqualsFolded(name, "tr")) cellsInRow_ = 0;
    if (const int breaks = BlockBreaks(name)) out_.BlockBoundary(breaks);
  }

  // Past the end tag of a script, style or the like (its name in any case,
  // followed by a blank, '/' or '>'); the rest of the data when there is none.
  void SkipRawText(std::string_view name) {
    // EqualsFolded wants its second argument in lower case, and the name comes as the page wrote
    // it.
    const std::string lower = Lowered(name);
    std::size_t i = at_;
    while ((i = html_.find("</", i)) != std::string_view::npos) {
      // The byte after the name decides: "</scripts>" does not end a script, as an 's' follows.
      // The bounds check comes first, so html_[nameEnd] is read only inside the data.
      const std::size_t nameEnd = i + 2 + name.size();
      if (nameEnd <= html_.size() && EqualsFolded(html_.substr(i + 2, name.size()), lower) &&
          (nameEnd == html_.size() || IsHtmlSpace(html_[nameEnd]) || html_[nameEnd] == '/' ||
           html_[nameEnd] == '>')) {
        SkipPast('>', nameEnd);
        return;
      }
      i += 2;
    }
    at_ = html_.size();
  }

  static std::string Lowered(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = Lower(c);
    return lower;
  }

  // Not a copy: the data must outlive the reader.
  std::string_view html_;
  std::size_t at_ = 0;
  TextWriter out_;
  // A count rather than a flag, so that text after an inner preformatted element is still
  // preformatted in the outer one.
  int preDepth_ = 0;
  bool skipNewline_ = false;
  int cellsInRow_ = 0;
};

}  // namespace

std::string TextFromHtml(std::string_view html) { return HtmlReader(html).Read(); }

}  // namespace text
