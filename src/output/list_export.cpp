/*
 * Turns a table of list rows into the finished bytes of one of three file kinds, picked by the
 * path's extension. CellFile and CsvFile gather UTF-8 text row by row and pass it whole to
 * Utf16LeFile, while HtmlFile chooses between the ANSI code page and UTF-8 once its body is
 * complete. The caption count fixes the columns in each format, so a row's surplus cells are left
 * out and its absent ones read as empty through Cell. Each format has its own step for a cell's
 * text: CellLineText, CsvField or HtmlCellContent.
 */
#include "output/list_export.h"

#include <cstdio>

#include "browse/launch_url.h"
#include "text/utf.h"

namespace output {
namespace {

// The static string gives a short row something to refer to after the call returns; otherwise the
// reference lives only as long as the row.
const std::string& Cell(const ExportRow& row, std::size_t column) {
  static const std::string empty;
  return column < row.cells.size() ? row.cells[column] : empty;
}

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
  // The subtraction is unsigned, so `at` must not pass the end of the text; CellLineText's loop
  // keeps to that.
  if (text.size() - at < prefix.size()) return false;
  return text::UpperAscii(text.substr(at, prefix.size())) == text::UpperAscii(prefix);
}

// At most `units` UTF-16 units of the text.
std::string FirstUnits(std::string_view utf8, std::size_t units) {
  const std::u16string wide = text::Utf8ToUtf16(utf8);
  if (wide.size() <= units) return std::string(utf8);
  return text::Utf16ToUtf8(std::u16string_view(wide).substr(0, units));
}

}  // namespace

ExportFile ExportFileFor(std::string_view path) {
  const std::string extension = LowerExtension(path);
  if (extension == "txt") return ExportFile::Cells;
  if (extension == "csv") return ExportFile::Csv;
  if (extension == "htm" || extension == "html") return ExportFile::Html;
  return ExportFile::None;
}

std::string Utf16LeFile(std::string_view utf8) {
  const std::u16string wide = text::Utf8ToUtf16(utf8);
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 + wide.size() * 2);
  for (char16_t unit : wide) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// The order matters: breaks are taken before the tag pass would swallow them, and sections before
// it would strip their marks and leave their content. "a<br>b" becomes "a", CR LF, "b", and in the
// end "a", tab, backspace, "b".
std::string CellLineText(std::string_view cell) {
  std::string text;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    if (StartsWithNoCase(cell, i, "<BR>") || StartsWithNoCase(cell, i, "<HR>")) {
      text += "\r\n";
      // With the loop's own step this passes the four characters of the tag.
      i += 3;
    } else {
      text += cell[i];
    }
  }
  for (std::string_view open : {"<z>", "<Z>"}) {
    const std::string close = open == "<z>" ? "</z>" : "</Z>";
    // `at` stays put after an erase, because the following text has moved there. A section closes
    // only in the case it opened in: "<z>x</Z>" is left here and loses just its tags below, giving
    // "x".
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
      const std::size_t end = text.find(close, at);
      if (end == std::string::npos) break;
      text.erase(at, end + close.size() - at);
    }
  }
  // A "<" with no ">" after it ends the pass and stays, as in "1 < 2".
  for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at)) {
    const std::size_t end = text.find('>', at);
    if (end == std::string::npos) break;
    text.erase(at, end + 1 - at);
  }
  for (char& c : text) {
    if (c == '\r') c = '\t';
    else if (c == '\n') c = '\b';
  }
  return text;
}

std::string CellFile(const ExportTable& table) {
  const std::size_t columns = table.captions.size();
  std::string out = std::to_string(columns) + "," + std::to_string(table.rows.size()) + "\r\n";
  for (std::size_t i = 0; i < columns; ++i)
    out += "cw " + std::to_string(i) + "," +
           std::to_string(i < table.widths.size() ? table.widths[i] : 0) + "\r\n";
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const ExportRow& row = table.rows[r];
    for (std::size_t c = 0; c < columns; ++c) {
      const std::string& cell = Cell(row, c);
      // Each entry names its column and row, so skipping one shifts nothing. The picture travels
      // with column 0, so a row with an empty first cell writes none.
      if (cell.empty()) continue;
      out += std::to_string(c) + "," + std::to_string(r) + "," +
             std::to_string(c == 0 ? row.picture : -1) + "," + CellLineText(cell) + "\r\n";
    }
  }
  return Utf16LeFile(out);
}

bool StartsAsFormula(std::string_view field) {
  return !field.empty() && std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos;
}

// The apostrophe is added before the quoting and so ends up inside it: =A "x" becomes "'=A ""x""".
std::string CsvField(std::string_view field) {
  // The apostrophe makes a spreadsheet take the cell as text, and does not
  // show: a name another program chose must not become a formula.
  std::string cell = StartsAsFormula(field) ? "'" + std::string(field) : std::string(field);
  if (cell.find_first_of("\t\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string CsvFile(const ExportTable& table) {
  std::string out;
  for (const ExportRow& row : table.rows) {
    for (std::size_t c = 0; c < table.captions.size(); ++c) {
      if (c > 0) out += '\t';
      out += CsvField(Cell(row, c));
    }
    out += "\r\n";
  }
  return Utf16LeFile(out);
}

// One pass over the input, so the "&" of a reference just written is not escaped again. Both kinds
// of quote are covered because HtmlCellContent also uses the result inside an attribute.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string HtmlCellContent(std::string_view text, bool firstColumn) {
  if (text.empty()) return firstColumn ? "<br>" : "<BR>";
  // A link only to a web or mail address, judged as a browser reads it (no
  // "java<TAB>script:"), and in the form the program opens it.
  const std::optional<std::string> address =
      text.find("</") == std::string_view::npos ? browse::LaunchAddress(text) : std::nullopt;
  if (!address) return HtmlEscape(text);
  // The text begins with the scheme, after blanks at most; shown without it.
  const bool mail = text::UpperAscii(address->substr(0, 7)) == "MAILTO:";
  const std::size_t shownFrom =
      mail ? text::UpperAscii(text).find("MAILTO:") + 7 : text.find("://") + 3;
  return "<A HREF=\"" + HtmlEscape(*address) + "\">" +
         HtmlEscape(FirstUnits(text.substr(shownFrom), 255)) + "</A>";
}

std::string HtmlFile(const ExportTable& table, std::uint32_t borderRgb, const AnsiCodePage& ansi) {
  char color[8];
  // The mask holds the number to six hex digits, which with the terminator fit the buffer.
  std::snprintf(color, sizeof color, "%06X", static_cast<unsigned>(borderRgb & 0xFFFFFF));
  std::string body = "<table border=\"1\" cellspacing=\"0\" width=\"100%\">\r\n<tr>\r\n";
  for (const std::string& caption : table.captions)
    body += "<td nowrap BGCOLOR=\"#" + std::string(color) + "\"><B>" +
            (caption.empty() ? "<BR>" : HtmlEscape(caption)) + "</B></td>\r\n";
  body += "</tr>\r\n";
  for (const ExportRow& row : table.rows) {
    body += "<tr>\r\n";
    for (std::size_t c = 0; c < table.captions.size(); ++c)
      body += "<td nowrap>" + HtmlCellContent(Cell(row, c), c == 0) + "</td>\r\n";
    body += "</tr>\r\n";
  }
  body += "</table><p>\r\n";

  // The charset line is ASCII, the same bytes in every ANSI code page.
  const auto charsetLine = [](const std::string& charset) {
    return "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset +
           "\">\r\n";
  };
  // The charset is known only once the body has been encoded, so its line is put in front last.
  if (std::optional<std::string> bytes = ansi.encode(body))
    return charsetLine(ansi.charset) + *bytes;
  return std::string(kUtf8Bom) + charsetLine("utf-8") + body;
}

}  // namespace output
