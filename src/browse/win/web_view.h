// The embedded web browser of the viewer's third tab.
#pragma once

namespace browse {

// Whether the platform's browser control and its HTML engine can be created.
// Under Wine without its HTML engine they cannot, and the program goes on
// without the "Web Browser" tab.
bool WebBrowserAvailable();

}  // namespace browse
