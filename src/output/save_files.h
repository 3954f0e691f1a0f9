// What Save As and Merge write: the save dialog's filters, the file format a
// chosen name asks for, the bytes of a plain-text file, and the text of
// merged clips.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/clip_repository.h"
#include "store/database.h"

namespace output {

// The save dialog's filters: name|pattern pairs joined by '|'.
inline constexpr const char* kPictureFilter =
    "Bitmap (*.bmp)|*.BMP|JPEG (*.jpg)|*.JPG|All Files (*.*)";
inline constexpr const char* kTextFilter =
    "Rich Text Files (*.rtf)|*.RTF|Text Files (*.txt)|*.TXT|All Files (*.*)";
inline constexpr const char* kExportFilter =
    "Text File (*.txt)|*.TXT|CSV File (*.csv)|*.CSV|HTML File (*.htm)|*.HTM|All Files (*.*)";

// The extension of the file name, lower case (ASCII), without its dot; ""
// when the last part of the path has none.
std::string LowerExtension(std::string_view path);

// How a picture clip is written under a name.
enum class PictureFile {
  None,      // no picture format has that extension
  AsStored,  // the payload as it is: a BMP file, an EMF stream
  Bmp,       // a metafile drawn into a bitmap
  Jpeg,
  Png,
  Wmf,       // a metafile as a placeable Windows metafile
};
PictureFile PictureFileFor(std::string_view path, bool metafile);

// Text is written as RTF under ".rtf", as plain text under any other name.
bool IsRtfName(std::string_view path);

// A Windows metafile's records behind the 22-byte placeable header that
// gives readers its size: a box of width x height units, `unitsPerInch` of
// them to the inch.
std::string PlaceableWmf(std::string_view records, int width, int height, int unitsPerInch);

// The system's ANSI code page, as the text files need it.
struct AnsiCodePage {
  // The text in the code page; nullopt when a character has no exact form
  // there (it would turn into '?').
  std::function<std::optional<std::string>(std::string_view utf8)> encode;
  std::string charset;  // its name in HTML: "windows-1252"
};

// The HTML name of a Windows code page ("windows-1252", "shift_jis").
std::string CharsetName(unsigned codePage);

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A text file: in the ANSI code page when every character has its form
// there, otherwise UTF-8 with a byte-order mark, so that no character is
// lost.
std::string AnsiOrUtf8File(std::string_view utf8, const AnsiCodePage& ansi);

// The editor's plain text (CR LF breaks) as Save As writes it: every line
// ended by CR LF, and one more CR LF after the last.
std::string SavedPlainText(std::string_view text);

// The text of the clips, in the order given, for a merge: each text clip's
// plain text preceded by CR LF; picture clips are left out.
std::string MergedText(store::Database& db, const std::vector<store::ClipRecord>& clips);

}  // namespace output
