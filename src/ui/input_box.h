// A one-line question: a prompt, an edit box with a starting text, OK and
// Cancel.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace ui {

// The text as typed on OK; nullopt on Cancel. The dialog responder
// (ui/dialogs.h) is asked first with an "input" request.
std::optional<std::string> InputBox(HWND owner, const std::string& caption,
                                    const std::string& prompt, const std::string& text);

}  // namespace ui
