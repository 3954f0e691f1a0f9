// The decisions of clipboard capture that need no platform: what the
// "HTML Format" data says, how a clip is named, whether a change is captured
// at all, and which content is dropped as a repeat or as too large.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/clip_kind.h"

namespace store { struct Settings; }

namespace capture {

// ---- Kinds of captured content --------------------------------------------

using store::ClipKind;
using store::IsImageKind;
using store::TypeName;

// The clip kind code the rules see: 5, 4, 6, 6, 7.
int KindCode(ClipKind kind);

// What one clipboard offers, as far as the choice of kind goes.
struct ClipboardContent {
  bool richText = false;     // "Rich Text Format"
  bool text = false;         // Unicode or 8-bit text
  bool bitmap = false;       // a bitmap (the system offers CF_DIB and CF_BITMAP alike)
  bool metafile = false;     // a metafile picture, in either metafile form
  bool droppedFiles = false; // CF_HDROP
  // Offered by programs that put no bitmap or text beside them.
  bool png = false;          // "PNG"
  bool jpeg = false;         // "JFIF"
  bool gif = false;          // "GIF"
  bool html = false;         // "HTML Format"
};

// The kind read from the clipboard: rich text before text before bitmap
// before metafile before dropped files; nothing when none applies (dropped
// files count only when they are not ignored by "IgnoreHDROPS").
std::optional<ClipKind> ChooseContentKind(const ClipboardContent& content, bool ignoreDroppedFiles);
// Rich text without Unicode text is taken as a picture: the bitmap, else the
// metafile, else nothing.
std::optional<ClipKind> ChooseImageKind(const ClipboardContent& content);

// What a copy that has none of those kinds is made of: a PNG, JPEG or GIF
// picture (in that order; stored as a "Bitmap"), else the text of its HTML
// (stored as "Text"); nothing when none is offered.
enum class OtherContent { Png, Jpeg, Gif, Html };
std::optional<OtherContent> ChooseOtherContent(const ClipboardContent& content);

// ---- "HTML Format" ---------------------------------------------------------

struct HtmlFormatParts {
  std::string fragment;  // the HTML from the StartHTML offset to the end, trimmed
  std::string url;       // the SourceURL value; empty when missing
};

// Reads the header of the "HTML Format" clipboard data. Data it cannot make
// sense of gives an empty fragment (and perhaps no URL); it never throws.
// The text ends at the first NUL, as the clipboard's text does.
HtmlFormatParts ParseHtmlFormat(std::string_view data);

// The HTML the user selected: from the StartFragment to the EndFragment
// offset of the header (both in the header, the one not after the other
// nor past the text, neither inside the header), when that is UTF-8; else
// the fragment ParseHtmlFormat gives.
std::string SelectedHtml(std::string_view data);

// ---- Clip names ------------------------------------------------------------

// Names hold at most this many characters, counted as UTF-16 code units.
constexpr std::size_t kNameLength = 200;

// The first 200 characters of the text, each control character (line
// breaks and tabs too) turned into a blank; a surrogate pair is never cut in
// half (the name then holds 199 units).
std::string NameFromText(std::string_view utf8);
// The first 200 characters of a dropped-file list, every character below 32
// or above 126 turned into a blank. Each UTF-16 unit is a character here, so
// a letter outside ASCII becomes one blank and a character outside the Basic
// Multilingual Plane two.
std::string DroppedFilesName(std::string_view listUtf8);
// "Image 640 x 480".
std::string ImageName(int width, int height);
// The address a name begins with: when the name starts with "http://",
// "mailto:", "https://" or "ftp://" (exact case), the name up to, not
// including, its first blank; otherwise empty.
std::string UrlFromName(std::string_view name);

// ---- Content -----------------------------------------------------------------

// Empty text, or nothing but blanks and line breaks: not a clip.
bool IsBlankText(std::string_view utf8);

// CF_UNICODETEXT bytes (UTF-16, little-endian) up to the first NUL, as UTF-8.
std::string TextFromUtf16Bytes(const std::vector<std::uint8_t>& bytes);
// The same text with every line break (CR LF, CR or LF) as CR LF, as
// text::WithCrLf makes it: the text a clip is made of, converted in one pass
// into a string of its exact size, for copies of hundreds of megabytes.
std::string TextWithCrLfFromUtf16Bytes(const std::vector<std::uint8_t>& bytes);

// Pictures beyond this many pixels on a side are not stored: no real copy
// is that large, and a header that claims it is lying.
constexpr int kMaxPictureSide = 100000;
bool IsPictureSizeKept(int width, int height);

// ---- Whether a clipboard change is captured --------------------------------

struct CaptureState {
  bool captureOn = true;             // the check mark of mnuCapOn
  bool skipNextCapture = false;      // SkipNextCapture
  bool ownerIsApplication = false;   // the clipboard's owner is our application window
  bool mainWindowForeground = false; // the main window is the foreground window
  bool browserShowing = false;       // the internal web browser is available and visible
};

// Our own writes (owner test) and copies made inside the main window are not
// captured, except copies from the page of the internal browser.
bool ShouldCapture(const CaptureState& state);

// The marks with which other programs ask clipboard monitors to leave a copy
// alone (password managers, private browsing windows).
constexpr std::string_view kExcludeFromMonitorFormat = "ExcludeClipboardContentFromMonitorProcessing";
constexpr std::string_view kViewerIgnoreFormat = "Clipboard Viewer Ignore";
constexpr std::string_view kHistoryFormat = "CanIncludeInClipboardHistory";

struct RecordMarks {
  bool excludeFromMonitor = false;  // the exclude format is present (its data does not matter)
  bool viewerIgnore = false;        // "Clipboard Viewer Ignore" is present
  // The DWORD of "CanIncludeInClipboardHistory"; nullopt when the format is
  // missing or its data is shorter than a DWORD.
  std::optional<std::uint32_t> includeInHistory;
};

// True when the copy must not be recorded: either marker format is there, or
// "CanIncludeInClipboardHistory" holds 0. A value of 1 (or any other) allows it.
bool IsDoNotRecord(const RecordMarks& marks);

// The little-endian DWORD at the start of clipboard data; nullopt when the
// data is shorter than four bytes.
std::optional<std::uint32_t> DwordFromBytes(const std::vector<std::uint8_t>& data);

// ---- Dropped-file blocks ---------------------------------------------------

// The number of paths in a CF_HDROP block, once it is known that the list
// lies wholly inside the block, so that the system's reader cannot run past
// the data: a DROPFILES header (20 bytes), an offset to the list that points
// inside the block after the header, and NUL-terminated paths (UTF-16 when
// the header's wide flag is set, 8-bit otherwise) closed by a second NUL. A
// list whose first path is empty holds no files. nullopt for anything else.
std::optional<std::size_t> DroppedFileCount(const std::vector<std::uint8_t>& block);

// The paths of such a block, each as its bytes: UTF-16 (little-endian) when
// wide, else 8-bit text in the system's code page.
struct DroppedFileList {
  bool wide = false;
  std::vector<std::string> paths;
};
std::optional<DroppedFileList> ParseDroppedFiles(const std::vector<std::uint8_t>& block);

// ---- Repeats and size limits -----------------------------------------------

// The plain text of the last text-kind content examined (LastCapturedText).
class LastCapturedText {
 public:
  // True when the text equals the last one (the copy is dropped); otherwise
  // the text becomes the last one and the result is false.
  bool IsRepeat(std::string_view text);
  // Clips were deleted: the next copy of any text counts again.
  void Clear() { text_.clear(); }
  const std::string& Value() const { return text_; }

 private:
  std::string text_;
};

struct SizeLimits {
  bool textOn = false;               // "IgnoreText"
  std::int64_t textSize = 20480;     // "TextSize", bytes
  bool imageOn = false;              // "IgnoreImage"
  std::int64_t imageSize = 512000;   // "ImageSize", bytes
};

SizeLimits SizeLimitsFrom(const store::Settings& settings);

// True when the size exceeds the limit that applies to the kind and that
// limit is on. Text, rich text and dropped files fall under the text limit,
// bitmaps and metafiles under the image limit. A size equal to the limit passes.
bool ExceedsSizeLimit(const SizeLimits& limits, ClipKind kind, std::int64_t size);

}  // namespace capture
