// Menu-shortcut texts ("Ctrl+Shift+F12") as the settings keep them.
#include "fuzz_check.h"
#include "text/shortcut.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<text::Shortcut> shortcut = text::ParseShortcut(fuzz::Text(data, size));
  if (!shortcut) return 0;
  // The canonical text of a parsed shortcut names the same keys.
  const std::optional<text::Shortcut> again = text::ParseShortcut(text::ShortcutText(*shortcut));
  FUZZ_CHECK(again && again->key == shortcut->key && again->shift == shortcut->shift &&
             again->ctrl == shortcut->ctrl && again->alt == shortcut->alt);
  return 0;
}
