// Putting a stored clip back on the clipboard in the form it was captured in,
// with the decoding of its stored pictures.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/gdi.h"

namespace paste::win {

// A BMP file image as a DIB section of the same depth and colour table
// (compressed pictures are decoded); throws std::runtime_error when it is not
// a BMP that can be read.
ui::UniqueBitmap BitmapFromBmpFile(const std::vector<std::uint8_t>& bmp);

// An EMF stream as a metafile handle; throws std::runtime_error when it is not
// a whole enhanced metafile.
ui::UniqueEnhMetafile EnhMetafileFromBytes(const std::vector<std::uint8_t>& emf);

// Puts a stored clip on the clipboard, owned by `owner`, by its `Type`
// (already trimmed, compared exactly); true when the clipboard was written.
//  "Bitmap"     the BMP payload as CF_BITMAP and CF_DIB, with CF_PALETTE when
//               the picture has a colour table;
//  "Metafile"   the EMF payload as CF_ENHMETAFILE;
//  "Text"/"RTF" CF_UNICODETEXT and "Rich Text Format": for a document whose
//               text the core's reader gives as the editor does
//               (text::ReaderMatchesControl), and for any payload beyond
//               text::kControlDocumentLimit, the reader's text and the stored
//               document (no RTF when it is not Safe); for others what
//               `editCache` shows and saves once loaded in rich-text mode;
//  "Drop Files" the payload loaded in `editCache`; its lines, in the system
//               code page, as CF_HDROP; no lines: nothing written;
//  other types  nothing written.
// `editCache` is the hidden rich edit, kept in plain-text mode: it is switched
// back to plain text (and so emptied) on every path.
// A picture that does not decode throws std::runtime_error before the
// clipboard is emptied, so it keeps what it had; a clipboard that cannot be
// opened throws std::runtime_error("Cannot open clipboard"), and memory that
// cannot be had throws std::bad_alloc.
bool WriteClipToClipboard(HWND owner, HWND editCache, const std::string& type,
                          const std::vector<std::uint8_t>& payload);

// Puts a copy of the picture on the clipboard as CF_BITMAP and CF_DIB (with
// CF_PALETTE when it is a DIB section with a colour table); the caller keeps
// `bitmap`.
void WriteBitmapToClipboard(HWND owner, HBITMAP bitmap);

}  // namespace paste::win
