// The category name dialog ("Category Edit"): one edit box for a new
// category's name or a new name for an existing one.
#pragma once

#include <windows.h>

#include <string>

#include "ui/input_box.h"

namespace categories::win {

class TfrmCategoryName {
 public:
  static constexpr int kTxtCategoryNameId = ui::kInputEditId;
  static constexpr int kLabelId = ui::kInputLabelId;

  // Shows the dialog modally over the owner with the edit box filled with
  // `name`. Returns the text as typed on OK, empty on Cancel; an empty name
  // counts as Cancel. A name longer than 38 characters is refused with an
  // error box and the dialog stays open.
  //
  // A dialog responder (ui/dialogs.h) is asked first with an "input"
  // request; its answers go through the same length rule.
  static std::string Execute(HWND owner, const std::string& name);
};

}  // namespace categories::win
