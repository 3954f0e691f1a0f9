#include "store/clip_kind.h"

#include "text/lines.h"

namespace store {

namespace {

// KindOfType tries only the kinds listed here, so a new enumerator needs an entry as well as a
// case in TypeName.
constexpr ClipKind kKinds[] = {ClipKind::Rtf, ClipKind::Text, ClipKind::Bitmap,
                               ClipKind::Metafile, ClipKind::DropFiles};

}  // namespace

std::string_view TypeName(ClipKind kind) {
  switch (kind) {
    case ClipKind::Rtf: return "RTF";
    case ClipKind::Text: return "Text";
    case ClipKind::Bitmap: return "Bitmap";
    case ClipKind::Metafile: return "Metafile";
    case ClipKind::DropFiles: return "Drop Files";
  }
  return "Text";
}

std::optional<ClipKind> KindOfType(std::string_view type) {
  const std::string_view trimmed = text::TrimBlanks(type);
  for (const ClipKind kind : kKinds) {
    // The case must match: " Text " gives Text, "text" gives nullopt.
    if (TypeName(kind) == trimmed) return kind;
  }
  return std::nullopt;
}

bool IsImageKind(ClipKind kind) { return kind == ClipKind::Bitmap || kind == ClipKind::Metafile; }

bool IsImageType(std::string_view type) {
  const std::optional<ClipKind> kind = KindOfType(type);
  return kind && IsImageKind(*kind);
}

bool TakesAppendedText(std::string_view type) {
  const std::optional<ClipKind> kind = KindOfType(type);
  return kind == ClipKind::Text || kind == ClipKind::Rtf;
}

}  // namespace store
