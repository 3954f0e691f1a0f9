// What a clip holds, and the `Type` text of CLIPDATA that names it.
#pragma once

#include <optional>
#include <string_view>

namespace store {

enum class ClipKind { Rtf, Text, Bitmap, Metafile, DropFiles };

// The `Type` text: "RTF", "Text", "Bitmap", "Metafile", "Drop Files".
std::string_view TypeName(ClipKind kind);

// The kind a stored `Type` names, blanks around it ignored; nullopt for a
// text that names none (the clip is then shown and copied as nothing known).
std::optional<ClipKind> KindOfType(std::string_view type);

bool IsImageKind(ClipKind kind);
// A stored `Type` that names a bitmap or a metafile.
bool IsImageType(std::string_view type);

// Whether "Append Clips" may merge a text into a clip of this stored `Type`:
// text and rich text only. The merge rewrites the payload as rich text, which
// would destroy a picture, a metafile or a file list.
bool TakesAppendedText(std::string_view type);

}  // namespace store
