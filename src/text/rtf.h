// RTF without a rich-text control: a writer for plain text, a check that
// foreign RTF is safe to hand to the control, and a reader of its plain
// text. All three take time and memory in proportion to their input and
// never recurse, so hostile data cannot make them slow or deep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// The text as an RTF document in the named font at the point size, black,
// as the rich-text control saves plain text: a paragraph (\par) per line,
// whichever of CR LF, LF or CR ends it, a tab as \tab, characters outside
// ASCII as \uN? (signed UTF-16 units, a surrogate pair as two).
std::string RtfFromPlainText(std::string_view utf8, std::string_view fontName, int pointSize);
// The same document as the bytes of a payload. Either is made in one
// allocation of its exact size, with no copy of the text on the way.
std::vector<std::uint8_t> RtfBytesFromPlainText(std::string_view utf8, std::string_view fontName,
                                                int pointSize);

// Limits of RTF we hand to the control.
constexpr std::size_t kMaxRtfSize = 64u << 20;  // bytes
constexpr int kMaxRtfDepth = 32;  // groups inside groups, the document's own included
constexpr std::size_t kMaxRtfWordLength = 32;    // letters of a control word
constexpr std::size_t kMaxRtfNumberLength = 10;  // digits of its parameter
// The control's time grows with the square of the groups it reads: 10,000
// take about 2 s under Wine, 100,000 more than two minutes.
constexpr std::size_t kMaxRtfGroups = 10000;

// The rich-text control takes time far beyond linear on long documents
// (under Wine a 2 MB text keeps it busy for seconds and holds hundreds of
// MB): a text payload larger than this does not go through it whole.
constexpr std::size_t kControlDocumentLimit = 256 * 1024;

enum class RtfCheck {
  Safe,
  NotRtf,         // does not begin with "{\rtf"
  TooLarge,       // beyond kMaxRtfSize
  TooDeep,        // groups nested beyond kMaxRtfDepth
  TooManyGroups,  // more than kMaxRtfGroups groups
  Unbalanced,     // a group left open, or data after the document's last brace
  BadControl,     // an overlong control word or parameter, a parameter beyond
                  // 32 bits, a \' without two hex digits, a lone \ at the end
  BadBinary,      // \bin data reaching past the end
};

// Whether the bytes may be given to the rich-text control as RTF. Anything
// but Safe must not be: the control can crash or spin on it.
RtfCheck CheckRtf(std::string_view rtf);

// The plain text of an RTF document, UTF-8 with CR LF line breaks, as the
// control would show it: text of destinations (font and colour tables,
// document information, pictures, \* groups) left out, \par, \line and
// friends as line breaks, \tab as a tab, \uN with its \ucN fallback, \'xx
// and 8-bit bytes in Windows-1252. The control treats a final \par as the
// document's own end, so that one gives no line break. Reads any bytes,
// checked or not, and never past them.
std::string PlainTextFromRtf(std::string_view rtf);

// Whether PlainTextFromRtf gives this document's text exactly as the
// rich-text control does, so that the control need not read it: a Safe
// document made only of text, \tab, \par, \u and the formatting words that
// add no text (fonts, colours, sizes, bold and the like, paragraph layout),
// in Windows-1252 (\ansicpg1252, fonts of \fcharset0), with any \* group.
// Anything else (\line, tables, fields, pictures, other code pages, symbols
// such as \~) is read differently by the control, or not known to be read
// the same: false.
bool ReaderMatchesControl(std::string_view rtf);

// How a run of characters looks, as far as printing draws it.
struct CharStyle {
  std::string face;        // empty when the document names none
  int halfPoints = 24;     // \fs
  bool bold = false, italic = false, underline = false;
  std::uint32_t colour = 0;  // 0xRRGGBB; the automatic colour is black
  bool operator==(const CharStyle& o) const {
    return face == o.face && halfPoints == o.halfPoints && bold == o.bold &&
           italic == o.italic && underline == o.underline && colour == o.colour;
  }
  bool operator!=(const CharStyle& o) const { return !(*this == o); }
};

enum class ParagraphAlign { Left, Centre, Right };  // justified reads as left

// Characters of one style, UTF-8; a tab stays a tab, there are no line breaks.
struct StyledRun {
  CharStyle style;
  std::string text;
};

struct StyledParagraph {
  std::vector<StyledRun> runs;  // no two neighbours share a style; none is empty
  CharStyle mark;               // the style of its end, which gives an empty line its height
  ParagraphAlign align = ParagraphAlign::Left;
  int spaceBefore = 0, spaceAfter = 0;  // twips (\sb, \sa)
};

// The text of an RTF document with the look of each run: the font (from
// the font table, \f and \deff), size, bold, italic, underline and colour
// (from the colour table), grouped into paragraphs with their alignment
// and spacing. \par, \line and the like end a paragraph; the document's
// final \par gives no empty paragraph. Text is read as PlainTextFromRtf
// reads it (destinations left out, \u with its fallback, Windows-1252
// bytes); control characters other than the tab are dropped. Reads any
// bytes, never past them, in time proportional to their size.
std::vector<StyledParagraph> StyledTextFromRtf(std::string_view rtf);

// The plain text of a stored text payload: an RTF document as above, other
// bytes as text (UTF-8 when they are valid UTF-8, else Windows-1252) with
// CR LF line breaks.
std::string PlainTextOfPayload(std::string_view payload);

}  // namespace text
