// The embedded web browser of the viewer's third tab.
#pragma once

#include <windows.h>

#include <string>

namespace browse {

// Whether the platform's browser control and its HTML engine can be created.
// Under Wine without its HTML engine they cannot, and the program goes on
// without the "Web Browser" tab.
bool WebBrowserAvailable();

// Opens a web or mail address with the shell's "open" verb; anything else is
// refused with a message, since the address may come from another
// program's clipboard data.
void LaunchURL(HWND owner, const std::string& url);

}  // namespace browse
