/*
 * Picks a file format from a name's extension and builds the bytes or text that go into the file.
 * LowerExtension serves both PictureFileFor and IsRtfName, and results are returned in memory for
 * the caller to store. MergedText is the only function here that reads the database.
 */
#include "output/save_files.h"

#include "store/clip_kind.h"
#include "text/rtf.h"
#include "text/utf.h"

namespace output {

std::string LowerExtension(std::string_view path) {
  const std::size_t name = path.find_last_of("\\/:");
  const std::size_t dot = path.rfind('.');
  // A dot before the last separator belongs to a folder: "C:\my.dir\clip" gives "", as does a name
  // ending in a dot.
  if (dot == std::string_view::npos || (name != std::string_view::npos && dot < name)) return "";
  std::string extension(path.substr(dot + 1));
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

PictureFile PictureFileFor(std::string_view path, bool metafile) {
  const std::string extension = LowerExtension(path);
  if (extension == "jpg" || extension == "jpeg") return PictureFile::Jpeg;
  if (extension == "png") return PictureFile::Png;
  // A bitmap clip is already stored as BMP, while a metafile must be drawn first. The metafile
  // extensions yield None for a bitmap clip.
  if (extension == "bmp") return metafile ? PictureFile::Bmp : PictureFile::AsStored;
  if (metafile && extension == "emf") return PictureFile::AsStored;
  if (metafile && extension == "wmf") return PictureFile::Wmf;
  return PictureFile::None;
}

bool IsRtfName(std::string_view path) { return LowerExtension(path) == "rtf"; }

std::string PlaceableWmf(std::string_view records, int width, int height, int unitsPerInch) {
  // Key, handle, box (left, top, right, bottom), units per inch, reserved:
  // little-endian words, then the checksum, the XOR of the ten words before it.
  std::uint16_t words[11] = {0xCDD7, 0x9AC6, 0, 0, 0,
                             static_cast<std::uint16_t>(width),
                             static_cast<std::uint16_t>(height),
                             static_cast<std::uint16_t>(unitsPerInch), 0, 0, 0};
  // The checksum word starts at 0, so it can gather the XOR in place. With left and top at 0,
  // width and height serve as right and bottom.
  for (int i = 0; i < 10; ++i) words[10] ^= words[i];
  std::string file;
  for (std::uint16_t word : words) {
    file.push_back(static_cast<char>(word & 0xFF));
    file.push_back(static_cast<char>(word >> 8));
  }
  file += records;
  return file;
}

std::string CharsetName(unsigned codePage) {
  switch (codePage) {
    case 932: return "shift_jis";
    case 936: return "gbk";
    case 949: return "euc-kr";
    case 950: return "big5";
    case 20127: return "us-ascii";
    case 28591: return "iso-8859-1";
    case 65001: return "utf-8";
    // The cases above are the names that do not follow this pattern; 1252 gives "windows-1252".
    default: return "windows-" + std::to_string(codePage);
  }
}

std::string AnsiOrUtf8File(std::string_view utf8, const AnsiCodePage& ansi) {
  if (std::optional<std::string> bytes = ansi.encode(utf8)) return *std::move(bytes);
  std::string file(kUtf8Bom);
  file += utf8;
  return file;
}

std::string SavedPlainText(std::string_view text) {
  std::string saved(text);
  // "a" becomes "a" and two CR LF, while empty text gets just one.
  if (!saved.empty()) saved += "\r\n";
  saved += "\r\n";
  return saved;
}

std::string MergedText(store::Database& db, const std::vector<store::ClipRecord>& clips) {
  std::string merged;
  for (const store::ClipRecord& clip : clips) {
    // Skipping a picture before the CR LF is added keeps it from leaving an empty line. Texts "a"
    // and "b" merge to CR LF, a, CR LF, b.
    if (store::IsImageType(clip.type)) continue;
    const store::Bytes payload = store::ReadPayload(db, clip.id);
    merged += "\r\n";
    merged += text::PlainTextOfPayload(
        std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
  }
  return merged;
}

}  // namespace output
