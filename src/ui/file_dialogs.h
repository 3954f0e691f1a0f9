// The common file-open dialog and the folder browser, through the dialog
// seam: a responder answers requests of kind "open" (text: the filter's
// name, input: the pattern) and "folder" (caption: the title, input: the
// starting folder) by putting the path in *answer and returning IDOK.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace ui {

// One filter: its name ("Wav Files") and pattern ("*.wav"). The chosen
// file's full path, or nullopt when the user cancelled.
std::optional<std::string> OpenFileDialog(HWND owner, const std::string& filterName,
                                          const std::string& pattern);

// The system's folder browser in its resizable style, file-system folders
// only, opened at `start`. The chosen folder, or nullopt.
std::optional<std::string> BrowseForFolder(HWND owner, const std::string& title,
                                           const std::string& start);

}  // namespace ui
