/*
 * Compares the start of an address, in upper case, with a fixed list of schemes and requires at
 * least one character after the scheme.
 */
#include "browse/launch_url.h"

#include <array>

#include "text/utf.h"

namespace browse {

bool IsSafeToLaunch(std::string_view url) {
  static constexpr std::array<std::string_view, 4> kSchemes{"HTTP://", "HTTPS://", "FTP://",
                                                            "MAILTO:"};
  const std::string upper = text::UpperAscii(url.substr(0, 8));
  for (std::string_view scheme : kSchemes)
    if (upper.compare(0, scheme.size(), scheme) == 0 && url.size() > scheme.size()) return true;
  return false;
}

}  // namespace browse
