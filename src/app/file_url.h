// The address a browser opens a file of ours by: the help document is handed
// to the browser of http addresses when no program opens .html files.
#pragma once

#include <string>
#include <string_view>

namespace app {

// "C:\Program Files\Stashling\stashling.html" ->
// "file:///C:/Program%20Files/Stashling/stashling.html"; a UNC path
// ("\\server\share\x") -> "file://server/share/x". The path is UTF-8; every
// byte but letters, digits, "-._~", ":" and the separators is percent-encoded,
// so the address stays one argument of a handler's command line and "#" or
// "%" in a folder name is not read as a fragment or an escape.
std::string FileUrl(std::string_view windowsPath);

}  // namespace app
