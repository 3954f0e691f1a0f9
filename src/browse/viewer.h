// The clip viewer's decisions: the web address under the pointer in the
// editor, the fitting of a picture in Scale mode, the type a clip is written
// back with, and the viewer's reads and writes of the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/rtf.h"

namespace browse {

// ---- Web address under the pointer ------------------------------------------

struct LineAddress {
  std::string url;    // from "http://" up to and including the next blank, or to the line end
  bool underPointer;  // the character under the pointer lies within it
};

// The first "http://" address of an editor line (only that scheme, case as
// written). pointerIndex is the character under the pointer, counted from
// the start of the line in UTF-16 code units as the editor counts. nullopt
// when the line holds no "http://".
std::optional<LineAddress> HttpAddressInLine(std::string_view line, std::size_t pointerIndex);

// ---- Big text clips ---------------------------------------------------------------

// A payload larger than this is shown as the start of its plain text, and
// so is one with a line longer than kShownCharacters: the control's time
// grows with the square of a paragraph's length (a line of 20,000
// characters keeps it busy for seconds).
constexpr std::size_t kWholeShownPayload = text::kControlDocumentLimit;
// Characters (UTF-16 units) shown of such a clip.
constexpr std::size_t kShownCharacters = 4000;

// What the viewer shows of a big text payload: its first characters, then a
// note of how many there are in all. nullopt when the payload is shown whole.
std::optional<std::string> ShownStartOfBigText(std::string_view payload);

// ---- Comments --------------------------------------------------------------------

// The comments memo wraps its lines only for notes within these bounds. A
// wrapping edit control measures every line it makes from the rest of its
// paragraph, so its time grows with the square of the longest line (the
// 600 KB line of a copied page's HTML: minutes); unwrapped, it is in step
// with the size of the notes (600 KB: a fifth of a second under Wine).
constexpr std::size_t kWrappedCommentsBytes = 64 * 1024;
// Characters (code points) of a line.
constexpr std::size_t kWrappedCommentLine = 2000;

// Whether the memo wraps the lines of these notes.
bool WrapComments(std::string_view notes);

// ---- Pictures -------------------------------------------------------------------

// How the image viewer shows a picture, from the setting "ImageScale".
enum class ImageMode { Scroll, Scale, Stretch };
ImageMode ImageModeFromSetting(std::string_view imageScale);

struct PictureBox {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The smallest percentage Scale mode shrinks a picture to. A box less than
// 10 pixels high or wide can never be fitted; the picture then shows at this
// percentage rather than the search going on for ever.
constexpr int kMinScalePercent = 1;

// Scale mode: the picture shrinks in whole percent steps (sizes truncated)
// until it is at most the box size less 10 each way, and is centred with
// left = (boxWidth - width - 5) / 2 and top likewise.
PictureBox ScaleToFit(int pictureWidth, int pictureHeight, int boxWidth, int boxHeight);

// ---- Edit toolbar ---------------------------------------------------------------

// The point size typed in the size box: a whole number above 0 (blanks
// around it allowed); nullopt for anything else, which is not applied.
std::optional<int> FontSizeFromText(std::string_view text);

// ---- Write-back -----------------------------------------------------------------

// The type a clip is written back with: its row's type, except that a
// "Drop Files" clip becomes "Text" as soon as one line is not the path of an
// existing file.
std::string WrittenBackType(const std::string& rowType, const std::vector<std::string>& lines,
                            const std::function<bool(const std::string&)>& fileExists);

}  // namespace browse
