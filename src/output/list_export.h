// The clip list written to a file: the list's own cell file (".txt"),
// tab-separated fields (".csv") or an HTML table (".htm", ".html").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/save_files.h"

namespace output {

// The list as it is shown: column captions and widths, and each row's cell
// texts in column order with the index of its kind picture.
struct ExportRow {
  std::vector<std::string> cells;  // fewer than the columns: the rest are empty
  int picture = -1;
};
struct ExportTable {
  std::vector<std::string> captions;
  std::vector<int> widths;
  std::vector<ExportRow> rows;
};

enum class ExportFile { None, Cells, Csv, Html };
ExportFile ExportFileFor(std::string_view path);

// UTF-16 little-endian bytes with a byte-order mark.
std::string Utf16LeFile(std::string_view utf8);

// A cell's text on one line of the cell file: "<BR>" and "<HR>" become line
// breaks, <z>…</z> sections go, other tags go; then CR becomes a tab and LF
// a backspace.
std::string CellLineText(std::string_view cell);

// The cell file: "columns,rows", "cw i,width" per column, then
// "column,row,picture,text" per non-empty cell; UTF-16 LE, CR LF lines.
std::string CellFile(const ExportTable& table);

// True for a field a spreadsheet would take as a formula: one beginning
// with "=", "+", "-", "@", a tab or a carriage return.
bool StartsAsFormula(std::string_view field);
// One tab-separated field: a field that starts as a formula gets a leading
// apostrophe; then enclosed in double quotes, with its quotes doubled, when
// it holds a tab, a quote or a line break, so that any CSV reader set to
// tabs reads it back whole.
std::string CsvField(std::string_view field);
// One line per row, no header; UTF-16 LE, CR LF lines.
std::string CsvFile(const ExportTable& table);

// The text with < > & " ' written as character references.
std::string HtmlEscape(std::string_view text);
// The content of a table cell: escaped; a web or mail address (one that
// IsSafeToLaunch, without "</") as a link to its LaunchAddress; "<br>" for
// an empty first cell and "<BR>" for another empty one.
std::string HtmlCellContent(std::string_view text, bool firstColumn);
// The HTML table, headed by the caption row in the border colour (0xRRGGBB),
// after a line declaring the file's charset: the ANSI code page when every
// character has its form there, otherwise UTF-8 with a byte-order mark.
std::string HtmlFile(const ExportTable& table, std::uint32_t borderRgb, const AnsiCodePage& ansi);

}  // namespace output
