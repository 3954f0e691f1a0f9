#include "text/rtf.h"

#include <cstdint>
#include <vector>

#include "text/lines.h"
#include "text/utf.h"

namespace text {

namespace {

// ---- Writing ---------------------------------------------------------------------

// Where the writer puts the document: first a counter, then the container,
// so that a long text takes one allocation of the document's exact size.
struct Counter {
  std::size_t size = 0;
  void operator+=(char) { ++size; }
  void operator+=(std::string_view text) { size += text.size(); }
};

template <typename Container>
struct Appender {
  Container& out;
  void operator+=(char c) { out.push_back(static_cast<typename Container::value_type>(c)); }
  void operator+=(std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
};

// A UTF-16 unit as RTF text: the three RTF specials escaped, the rest of
// ASCII as it is, anything above as \uN with "?" for readers without \u.
template <typename Out>
void AppendUnit(Out& out, char16_t unit) {
  switch (unit) {
    case u'\\':
      out += "\\\\";
      return;
    case u'{':
      out += "\\{";
      return;
    case u'}':
      out += "\\}";
      return;
    case u'\t':
      out += "\\tab ";
      return;
    default:
      break;
  }
  if (unit < 0x80) {
    out += static_cast<char>(unit);
  } else {
    out += "\\u";
    out += std::to_string(static_cast<std::int16_t>(unit));
    out += '?';
  }
}

// ---- Reading ---------------------------------------------------------------------

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Token {
  enum Kind { Open, Close, Word, Symbol, Hex, Char, Bad, End } kind = End;
  std::string_view word;       // Word: its letters
  bool hasParameter = false;   // Word
  std::int64_t parameter = 0;  // Word; saturates far beyond 32 bits
  std::size_t digits = 0;      // Word: digits of the parameter
  unsigned char byte = 0;      // Symbol, Hex, Char
};

// Cuts RTF into tokens; the caller skips \bin data with SkipBytes.
class Lexer {
 public:
  explicit Lexer(std::string_view data) : data_(data) {}

  std::size_t Position() const { return at_; }

  Token Next() {
    Token token;
    if (at_ >= data_.size()) return token;
    const char c = data_[at_++];
    if (c == '{') {
      token.kind = Token::Open;
    } else if (c == '}') {
      token.kind = Token::Close;
    } else if (c != '\\') {
      token.kind = Token::Char;
      token.byte = static_cast<unsigned char>(c);
    } else if (at_ >= data_.size()) {
      token.kind = Token::Bad;
    } else if (IsLetter(data_[at_])) {
      ReadWord(token);
    } else if (data_[at_] == '\'') {
      const int high = at_ + 1 < data_.size() ? HexValue(data_[at_ + 1]) : -1;
      const int low = at_ + 2 < data_.size() ? HexValue(data_[at_ + 2]) : -1;
      if (high < 0 || low < 0) {
        token.kind = Token::Bad;
        ++at_;
      } else {
        token.kind = Token::Hex;
        token.byte = static_cast<unsigned char>(high * 16 + low);
        at_ += 3;
      }
    } else {
      const char symbol = data_[at_++];
      // Escaped specials are text.
      token.kind = symbol == '\\' || symbol == '{' || symbol == '}' ? Token::Char : Token::Symbol;
      token.byte = static_cast<unsigned char>(symbol);
    }
    return token;
  }

  // Steps over \bin data; false (and nothing skipped) when it reaches past the end.
  bool SkipBytes(std::int64_t count, std::string_view* skipped = nullptr) {
    if (count < 0 || static_cast<std::uint64_t>(count) > data_.size() - at_) return false;
    if (skipped) *skipped = data_.substr(at_, static_cast<std::size_t>(count));
    at_ += static_cast<std::size_t>(count);
    return true;
  }

 private:
  void ReadWord(Token& token) {
    token.kind = Token::Word;
    const std::size_t start = at_;
    while (at_ < data_.size() && IsLetter(data_[at_])) ++at_;
    token.word = data_.substr(start, at_ - start);
    bool negative = false;
    if (at_ + 1 < data_.size() && data_[at_] == '-' && IsDigit(data_[at_ + 1])) {
      negative = true;
      ++at_;
    }
    constexpr std::int64_t kSaturation = std::int64_t{1} << 40;
    while (at_ < data_.size() && IsDigit(data_[at_])) {
      token.hasParameter = true;
      ++token.digits;
      if (token.parameter < kSaturation) token.parameter = token.parameter * 10 + (data_[at_] - '0');
      ++at_;
    }
    if (negative) token.parameter = -token.parameter;
    // One blank ends the word and belongs to it.
    if (at_ < data_.size() && data_[at_] == ' ') ++at_;
  }

  std::string_view data_;
  std::size_t at_ = 0;
};

bool IsBlankOrNul(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

// Groups whose text is not part of the document's text.
bool IsDestination(std::string_view word) {
  static constexpr std::string_view kDestinations[] = {
      "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl",
      "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "listtable",
      "listoverridetable", "revtbl", "rsidtbl", "generator", "fldinst", "pntext", "pntxta",
      "pntxtb", "themedata", "colorschememapping", "latentstyles", "datastore", "xmlnstbl",
      "nonshppict", "footnote", "annotation", "filetbl", "userprops", "docvar", "template",
      "ftnsep", "ftnsepc", "aftnsep", "aftnsepc", "bkmkstart", "bkmkend", "falt"};
  for (std::string_view destination : kDestinations) {
    if (word == destination) return true;
  }
  return false;
}

// Windows-1252 to UTF-16; the five holes of the code page map to themselves.
char16_t FromCp1252(unsigned char byte) {
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
  return byte;
}

// The Windows-1252 byte of a character; -1 when the code page has none.
int ToCp1252(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
  for (int byte = 0x80; byte < 0xA0; ++byte) {
    if (FromCp1252(static_cast<unsigned char>(byte)) == unit && unit >= 0x100) return byte;
  }
  return -1;
}

// The character a control word stands for; 0 for none.
char16_t WordCharacter(std::string_view word) {
  struct Named {
    std::string_view word;
    char16_t character;
  };
  static constexpr Named kNamed[] = {
      {"tab", u'\t'},       {"cell", u'\t'},      {"emdash", 0x2014},    {"endash", 0x2013},
      {"emspace", 0x2003},  {"enspace", 0x2002},  {"qmspace", 0x2005},   {"bullet", 0x2022},
      {"lquote", 0x2018},   {"rquote", 0x2019},   {"ldblquote", 0x201C}, {"rdblquote", 0x201D}};
  for (const Named& named : kNamed) {
    if (word == named.word) return named.character;
  }
  return 0;
}

bool IsLineBreakWord(std::string_view word) {
  return word == "par" || word == "line" || word == "row" || word == "page" || word == "sect";
}

}  // namespace

namespace {

template <typename Out>
void WriteRtf(std::string_view utf8, std::string_view fontName, int pointSize, Out& out) {
  out += "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl{\\f0\\fcharset0 ";
  // A ";" ends the name in the table and control characters have no place
  // in it. The control reads no \u there: letters outside ASCII go as
  // Windows-1252 bytes, and those without one as "?".
  for (char16_t unit : Utf8ToUtf16(fontName)) {
    if (unit < 0x20 || unit == u';') continue;
    if (unit < 0x80) {
      AppendUnit(out, unit);
      continue;
    }
    const int byte = ToCp1252(unit);
    if (byte < 0) {
      out += '?';
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\'";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  out += ";}}\r\n{\\colortbl;\\red0\\green0\\blue0;}\r\n\\pard\\cf1\\f0\\fs";
  out += std::to_string(pointSize * 2);
  out += ' ';
  // Read a character at a time: a UTF-16 copy of a long text would cost
  // twice its size.
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t cp = DecodeUtf8(utf8, i);
    if (cp == U'\r' || cp == U'\n') {
      if (cp == U'\r' && i < utf8.size() && utf8[i] == '\n') ++i;
      out += "\\par\r\n";
    } else {
      EncodeUtf16(cp, [&out](char16_t unit) { AppendUnit(out, unit); });
    }
  }
  // The control ends every document with the mark of its last paragraph.
  out += "\\par\r\n}";
}

template <typename Container>
Container RtfDocument(std::string_view utf8, std::string_view fontName, int pointSize) {
  Counter counter;
  WriteRtf(utf8, fontName, pointSize, counter);
  Container document;
  document.reserve(counter.size);
  Appender<Container> appender{document};
  WriteRtf(utf8, fontName, pointSize, appender);
  return document;
}

}  // namespace

std::string RtfFromPlainText(std::string_view utf8, std::string_view fontName, int pointSize) {
  return RtfDocument<std::string>(utf8, fontName, pointSize);
}

std::vector<std::uint8_t> RtfBytesFromPlainText(std::string_view utf8, std::string_view fontName,
                                                int pointSize) {
  return RtfDocument<std::vector<std::uint8_t>>(utf8, fontName, pointSize);
}

RtfCheck CheckRtf(std::string_view rtf) {
  if (rtf.substr(0, 5) != "{\\rtf") return RtfCheck::NotRtf;
  if (rtf.size() > kMaxRtfSize) return RtfCheck::TooLarge;
  Lexer lexer(rtf);
  int depth = 0;
  std::size_t groups = 0;
  while (true) {
    const Token token = lexer.Next();
    switch (token.kind) {
      case Token::End:
        return RtfCheck::Unbalanced;
      case Token::Bad:
        return RtfCheck::BadControl;
      case Token::Open:
        if (++depth > kMaxRtfDepth) return RtfCheck::TooDeep;
        if (++groups > kMaxRtfGroups) return RtfCheck::TooManyGroups;
        break;
      case Token::Close:
        if (--depth == 0) {
          for (std::size_t i = lexer.Position(); i < rtf.size(); ++i) {
            if (!IsBlankOrNul(rtf[i])) return RtfCheck::Unbalanced;
          }
          return RtfCheck::Safe;
        }
        break;
      case Token::Word: {
        if (token.word.size() > kMaxRtfWordLength || token.digits > kMaxRtfNumberLength ||
            token.parameter > INT32_MAX || token.parameter < INT32_MIN) {
          return RtfCheck::BadControl;
        }
        if (token.word == "bin") {
          std::string_view data;
          if (!lexer.SkipBytes(token.parameter, &data)) return RtfCheck::BadBinary;
          // A reader that takes the data for text must not find groups in it.
          if (data.find_first_of("{}\\") != std::string_view::npos) return RtfCheck::BadBinary;
        }
        break;
      }
      default:
        break;
    }
  }
}

std::string PlainTextFromRtf(std::string_view rtf) {
  struct Group {
    bool skip = false;  // inside a destination
    std::int64_t fallback = 1;  // \ucN: characters after \u that stand in for it
  };
  std::vector<Group> outer;
  Group group;
  // Built as UTF-8 straight away: a UTF-16 copy of a long text would cost
  // twice its size, and more while it grows. A document is seldom shorter
  // than its text; pages of it not needed are never touched.
  std::string text;
  text.reserve(rtf.size());
  Utf16Decoder decoder;
  const auto append = [&text](char32_t cp) { AppendUtf8(text, cp); };
  bool endsWithPar = false;
  std::int64_t toSkip = 0;  // fallback characters still to step over
  auto add = [&](char16_t c) {
    if (group.skip) return;
    decoder.Add(c, append);
    endsWithPar = false;
  };

  Lexer lexer(rtf);
  for (Token token = lexer.Next(); token.kind != Token::End; token = lexer.Next()) {
    if (token.kind == Token::Open) {
      outer.push_back(group);
      toSkip = 0;
      continue;
    }
    if (token.kind == Token::Close) {
      toSkip = 0;
      if (outer.empty()) break;
      group = outer.back();
      outer.pop_back();
      if (outer.empty()) break;  // the end of the document
      continue;
    }
    if (token.kind == Token::Word && token.word == "bin") {
      if (!lexer.SkipBytes(token.parameter)) break;
    }
    // Raw line breaks are layout of the RTF itself.
    if (token.kind == Token::Char && (token.byte == '\r' || token.byte == '\n')) continue;
    if (toSkip > 0) {
      --toSkip;
      continue;
    }
    switch (token.kind) {
      case Token::Char:
      case Token::Hex:
        add(FromCp1252(token.byte));
        break;
      case Token::Symbol:
        if (token.byte == '*') {
          group.skip = true;
        } else if (token.byte == '~') {
          add(0x00A0);
        } else if (token.byte == '_') {
          add(0x2011);
        } else if (token.byte == '\r' || token.byte == '\n') {
          add(u'\r');
          add(u'\n');
        }
        break;
      case Token::Word:
        if (IsDestination(token.word)) {
          group.skip = true;
        } else if (token.word == "uc") {
          group.fallback = token.parameter < 0 ? 0 : token.parameter;
        } else if (token.word == "u") {
          add(static_cast<char16_t>(static_cast<std::uint16_t>(token.parameter)));
          toSkip = group.fallback;
        } else if (IsLineBreakWord(token.word)) {
          add(u'\r');
          add(u'\n');
          if (!group.skip && token.word == "par") endsWithPar = true;
        } else if (const char16_t c = WordCharacter(token.word)) {
          add(c);
        }
        break;
      default:
        break;
    }
  }
  decoder.Finish(append);
  // That final CR LF is the last of the text: no surrogate waits behind it.
  if (endsWithPar) text.resize(text.size() - 2);
  // A document of pictures holds little text: it does not keep the room.
  if (text.capacity() / 2 > text.size()) text.shrink_to_fit();
  return text;
}

namespace {

// Words the control and the reader both read as no text, or (tab, par, u,
// uc) read alike; compared with the control by the Windows tests.
bool IsWordReadAlike(std::string_view word) {
  static constexpr std::string_view kWords[] = {
      // the document, its fonts and colours
      "rtf", "ansi", "uc", "deff", "deflang", "deflangfe", "deftab", "viewkind", "fonttbl",
      "fnil", "froman", "fswiss", "fmodern", "fscript", "fdecor", "ftech", "fbidi", "fprq",
      "colortbl", "red", "green", "blue",
      // paragraphs
      "pard", "par", "ql", "qr", "qc", "qj", "li", "ri", "fi", "sa", "sb", "sl", "slmult",
      "widctlpar", "nowidctlpar",
      // characters
      "plain", "b", "i", "ul", "ulnone", "strike", "f", "fs", "cf", "cb", "highlight", "lang",
      "langfe", "langnp", "super", "sub", "nosupersub",
      // text
      "tab", "u"};
  for (std::string_view known : kWords) {
    if (word == known) return true;
  }
  return false;
}

}  // namespace

bool ReaderMatchesControl(std::string_view rtf) {
  if (CheckRtf(rtf) != RtfCheck::Safe) return false;
  // Depth of the innermost \* group still open (0: none), and the depth now.
  // A Safe document is at most kMaxRtfDepth deep, so ints do.
  int depth = 0;
  int ignoredFrom = 0;
  bool groupStart = false;  // the last token opened a group
  Lexer lexer(rtf);
  for (Token token = lexer.Next(); token.kind != Token::End; token = lexer.Next()) {
    const bool atGroupStart = groupStart;
    groupStart = false;
    switch (token.kind) {
      case Token::Open:
        ++depth;
        groupStart = true;
        break;
      case Token::Close:
        if (ignoredFrom == depth) ignoredFrom = 0;
        if (--depth == 0) return true;
        break;
      case Token::Symbol:
        if (ignoredFrom) break;
        // Both readers skip a group that starts with \*.
        if (token.byte != '*' || !atGroupStart) return false;
        ignoredFrom = depth;
        break;
      case Token::Word:
        if (ignoredFrom) break;
        if (token.word == "ansicpg" ? token.parameter != 1252
            : token.word == "fcharset" ? token.parameter != 0
            : !IsWordReadAlike(token.word))
          return false;
        break;
      default:
        break;
    }
  }
  return false;
}

std::vector<StyledParagraph> StyledTextFromRtf(std::string_view rtf) {
  enum class Destination { Text, FontTable, ColourTable, Skip };
  struct Group {
    Destination destination = Destination::Text;
    std::int64_t fallback = 1;
    std::int64_t font = -1;  // index into the font table; -1: the default font
    std::int64_t colour = 0;
    CharStyle style;         // face and colour resolved when a character is added
    ParagraphAlign align = ParagraphAlign::Left;
    int spaceBefore = 0, spaceAfter = 0;
  };
  struct Font {
    std::int64_t index;
    std::string name;
  };
  std::vector<Font> fonts;
  std::vector<std::uint32_t> colours;
  std::int64_t defaultFont = 0;
  std::int64_t pendingFont = -1;  // the font table entry being read
  std::string pendingName;        // its name so far
  std::uint32_t pendingColour = 0;

  std::vector<Group> outer;
  Group group;
  std::vector<StyledParagraph> paragraphs(1);
  bool endsWithPar = false;
  std::int64_t toSkip = 0;
  Utf16Decoder decoder;

  const auto faceOf = [&](std::int64_t index) -> std::string {
    // A font the table does not hold reads as the default font.
    for (std::int64_t wanted : {index, defaultFont}) {
      for (const Font& font : fonts) {
        if (font.index == wanted) return font.name;
      }
    }
    return std::string();
  };
  const auto styleNow = [&] {
    CharStyle style = group.style;
    style.face = faceOf(group.font);
    const bool known = group.colour > 0 && static_cast<std::size_t>(group.colour) < colours.size();
    style.colour = known ? colours[static_cast<std::size_t>(group.colour)] : 0;
    return style;
  };
  std::string* runText = nullptr;  // where the decoder's characters go
  const auto append = [&runText](char32_t cp) {
    if (runText) AppendUtf8(*runText, cp);
  };
  const auto add = [&](char16_t c) {
    if (group.destination == Destination::FontTable) {
      if (c == u';') {
        fonts.push_back({pendingFont, pendingName});
        pendingName.clear();
      } else if (c >= 0x20) {
        AppendUtf8(pendingName, c);
      }
      return;
    }
    if (group.destination == Destination::ColourTable) {
      if (c == u';') {
        colours.push_back(pendingColour);
        pendingColour = 0;
      }
      return;
    }
    if (group.destination != Destination::Text) return;
    endsWithPar = false;
    if (c < 0x20 && c != u'\t') return;
    std::vector<StyledRun>& runs = paragraphs.back().runs;
    CharStyle style = styleNow();
    if (runs.empty() || runs.back().style != style) {
      decoder.Finish(append);
      runs.push_back({std::move(style), std::string()});
    }
    runText = &runs.back().text;
    decoder.Add(c, append);
  };
  const auto endParagraph = [&] {
    if (group.destination != Destination::Text) return;
    decoder.Finish(append);
    runText = nullptr;
    StyledParagraph& done = paragraphs.back();
    done.mark = styleNow();
    done.align = group.align;
    done.spaceBefore = group.spaceBefore;
    done.spaceAfter = group.spaceAfter;
    paragraphs.emplace_back();
  };
  const auto flag = [](const Token& token) { return !token.hasParameter || token.parameter != 0; };
  const auto clampInt = [](std::int64_t v) {
    return static_cast<int>(v < -32767 ? -32767 : v > 32767 ? 32767 : v);
  };

  Lexer lexer(rtf);
  for (Token token = lexer.Next(); token.kind != Token::End; token = lexer.Next()) {
    if (token.kind == Token::Open) {
      outer.push_back(group);
      toSkip = 0;
      continue;
    }
    if (token.kind == Token::Close) {
      toSkip = 0;
      if (outer.empty()) break;
      if (group.destination == Destination::FontTable && !pendingName.empty()) {
        // An entry whose ";" is missing still names its font.
        fonts.push_back({pendingFont, pendingName});
        pendingName.clear();
      }
      if (outer.size() == 1) break;  // the end of the document, whose style the last paragraph keeps
      group = outer.back();
      outer.pop_back();
      continue;
    }
    if (token.kind == Token::Word && token.word == "bin") {
      if (!lexer.SkipBytes(token.parameter)) break;
    }
    if (token.kind == Token::Char && (token.byte == '\r' || token.byte == '\n')) continue;
    if (toSkip > 0) {
      --toSkip;
      continue;
    }
    switch (token.kind) {
      case Token::Char:
      case Token::Hex:
        add(FromCp1252(token.byte));
        break;
      case Token::Symbol:
        if (token.byte == '*') {
          group.destination = Destination::Skip;
        } else if (token.byte == '~') {
          add(0x00A0);
        } else if (token.byte == '_') {
          add(0x2011);
        } else if (token.byte == '\r' || token.byte == '\n') {
          endParagraph();
        }
        break;
      case Token::Word: {
        const std::string_view w = token.word;
        if (w == "fonttbl") {
          group.destination = Destination::FontTable;
        } else if (w == "colortbl") {
          group.destination = Destination::ColourTable;
        } else if (IsDestination(w)) {
          group.destination = Destination::Skip;
        } else if (group.destination == Destination::FontTable) {
          if (w == "f") pendingFont = token.parameter;
        } else if (group.destination == Destination::ColourTable) {
          const std::uint32_t v =
              static_cast<std::uint32_t>(token.parameter < 0 ? 0 : token.parameter > 255 ? 255
                                                                : token.parameter);
          if (w == "red") pendingColour = (pendingColour & 0x00FFFF) | v << 16;
          if (w == "green") pendingColour = (pendingColour & 0xFF00FF) | v << 8;
          if (w == "blue") pendingColour = (pendingColour & 0xFFFF00) | v;
        } else if (w == "uc") {
          group.fallback = token.parameter < 0 ? 0 : token.parameter;
        } else if (w == "u") {
          add(static_cast<char16_t>(static_cast<std::uint16_t>(token.parameter)));
          toSkip = group.fallback;
        } else if (IsLineBreakWord(w)) {
          endParagraph();
          if (group.destination == Destination::Text && w == "par") endsWithPar = true;
        } else if (const char16_t c = WordCharacter(w)) {
          add(c);
        } else if (w == "deff") {
          defaultFont = token.parameter;
        } else if (w == "plain") {
          group.style = CharStyle();
          group.font = -1;
          group.colour = 0;
        } else if (w == "pard") {
          group.align = ParagraphAlign::Left;
          group.spaceBefore = group.spaceAfter = 0;
        } else if (w == "f") {
          group.font = token.parameter;
        } else if (w == "fs") {
          if (token.parameter > 0) group.style.halfPoints = clampInt(token.parameter);
        } else if (w == "cf") {
          group.colour = token.parameter;
        } else if (w == "b") {
          group.style.bold = flag(token);
        } else if (w == "i") {
          group.style.italic = flag(token);
        } else if (w == "ulnone") {
          group.style.underline = false;
        } else if (w.substr(0, 2) == "ul" && w != "ulc") {
          group.style.underline = flag(token);  // \ul, \uld, \uldb, \ulw, \ulwave ...
        } else if (w == "ql" || w == "qj") {
          group.align = ParagraphAlign::Left;
        } else if (w == "qc") {
          group.align = ParagraphAlign::Centre;
        } else if (w == "qr") {
          group.align = ParagraphAlign::Right;
        } else if (w == "sb") {
          group.spaceBefore = clampInt(token.parameter < 0 ? 0 : token.parameter);
        } else if (w == "sa") {
          group.spaceAfter = clampInt(token.parameter < 0 ? 0 : token.parameter);
        }
        break;
      }
      default:
        break;
    }
  }
  decoder.Finish(append);
  // The paragraph after the last \par: kept when it holds text, with the
  // style it ends in; the document's own final \par leaves none.
  StyledParagraph& last = paragraphs.back();
  if (last.runs.empty() && (endsWithPar || paragraphs.size() == 1)) {
    paragraphs.pop_back();
  } else {
    last.mark = styleNow();
    last.align = group.align;
    last.spaceBefore = group.spaceBefore;
    last.spaceAfter = group.spaceAfter;
  }
  return paragraphs;
}

std::string PlainTextOfPayload(std::string_view payload) {
  if (payload.substr(0, 5) == "{\\rtf") return PlainTextFromRtf(payload);
  if (IsValidUtf8(payload)) return WithCrLf(payload);
  std::u16string units;
  units.reserve(payload.size());
  for (char c : payload) units += FromCp1252(static_cast<unsigned char>(c));
  return WithCrLf(Utf16ToUtf8(units));
}

}  // namespace text
