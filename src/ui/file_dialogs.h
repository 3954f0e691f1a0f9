// The common file-open and file-save dialogs and the folder browser, through
// the dialog seam: a responder answers requests of kind "open" (text: the
// filter's name, input: the pattern), "save" (text: the filters) and
// "folder" (caption: the title, input: the starting folder) by putting the
// path in *answer and returning IDOK.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace ui {

// One filter: its name ("Wav Files") and pattern ("*.wav"). The chosen
// file's full path, or nullopt when the user cancelled.
std::optional<std::string> OpenFileDialog(HWND owner, const std::string& filterName,
                                          const std::string& pattern);

// The common save dialog of a window, which prompts before it overwrites a
// file and hides the read-only box; it starts with an empty file name.
// `filters` are name|pattern pairs joined by '|' ("Bitmap (*.bmp)|*.BMP|...").
// A name typed without an extension gets the chosen filter's, or the first
// filter's under one without ("All Files"). The chosen path, or nullopt when
// the user cancelled.
std::optional<std::string> SaveFileDialog(HWND owner, const std::string& filters);

// The system's folder browser in its resizable style, file-system folders
// only, opened at `start`. The chosen folder, or nullopt.
std::optional<std::string> BrowseForFolder(HWND owner, const std::string& title,
                                           const std::string& start);

}  // namespace ui
