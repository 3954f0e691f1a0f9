#include "output/win/ansi_code_page.h"

#include <windows.h>

#include "text/win/wide.h"

namespace output::win {

AnsiCodePage SystemAnsiCodePage() {
  AnsiCodePage page;
  page.charset = CharsetName(GetACP());
  page.encode = [](std::string_view utf8) -> std::optional<std::string> {
    const std::wstring wide = Widen(utf8);
    if (wide.empty()) return std::string();
    // No best fit: a character without its own form must be found out,
    // not turned into a look-alike or '?'.
    BOOL lost = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                           static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                           &lost);
    if (length <= 0 || lost) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        bytes.data(), length, nullptr, &lost);
    if (lost) return std::nullopt;
    return bytes;
  };
  return page;
}

}  // namespace output::win
