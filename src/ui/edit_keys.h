// The standard editing keys in the program's text boxes (edit and rich edit
// controls), done the same way in each, ahead of any window's shortcuts.
#pragma once

#include <windows.h>

namespace ui {

// An edit or rich edit control.
bool IsTextBox(HWND window);

enum class EditingKeyRoute {
  NotEditing,  // not a text box's editing key: the shortcuts may take it
  ToControl,   // the control's own handling: translate and dispatch it
  Done,        // done here: the message goes no further
};

// For a key message to a text box: does the editing key's job there (or
// leaves it to the control), so that no shortcut ever sees it.
EditingKeyRoute RouteEditingKey(const MSG& msg);

}  // namespace ui
