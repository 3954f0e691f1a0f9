// Which addresses the program hands to the shell to open. An address can
// come from another program's clipboard data, so only web and mail
// addresses are opened; a path, a file: address or a command is not.
#pragma once

#include <string_view>

namespace browse {

// True for http://, https://, ftp:// and mailto: addresses (scheme in any case).
bool IsSafeToLaunch(std::string_view url);

}  // namespace browse
