// Which addresses the program hands to the shell to open, and in what form.
// An address can come from another program's clipboard data, so only web
// and mail addresses are opened; a path, a file: address or a command is
// not. The shell puts the address into a handler's command line inside
// double quotes, so what goes there can hold no quote, blank or control
// character of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace browse {

// The address without its control characters (below U+0020, DEL and
// U+0080..U+009F) and blanks: browsers drop tabs and line breaks anywhere
// in an address, and blanks and controls around it, so a scheme is judged
// on what is left ("java<TAB>script:" is "javascript:"). Bytes that are no
// UTF-8 become U+FFFD.
std::string WithoutControlsAndBlanks(std::string_view url);

// True for http://, https://, ftp:// and mailto: addresses (scheme in any
// case) with something after the scheme, judged without controls and blanks.
bool IsSafeToLaunch(std::string_view url);

// The address as it is opened: blanks and controls around it dropped, and
// every control character, blank, double quote, "<", ">" and byte that is
// no UTF-8 inside it percent-encoded (its bytes as %XX), so that it stays one argument
// of any command line. Nothing when the address is not safe to launch, or
// when its scheme itself is broken up by such a character ("ht<TAB>tp://").
std::optional<std::string> LaunchAddress(std::string_view url);

}  // namespace browse
