// A one-line question: a prompt, an edit box with a starting text, OK and
// Cancel.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace ui {

constexpr int kInputEditId = 1001;
constexpr int kInputLabelId = 1002;

// The message that refuses a typed text, or "" to take it.
using InputCheck = std::function<std::string(const std::string& text)>;

// The text as typed on OK; nullopt on Cancel. A text the check refuses is
// reported in an error box and the question stays, holding what was typed.
// The dialog responder (ui/dialogs.h) is asked first with an "input"
// request; its answers go through the same check.
std::optional<std::string> InputBox(HWND owner, const std::string& caption,
                                    const std::string& prompt, const std::string& text,
                                    const InputCheck& check = {});

}  // namespace ui
