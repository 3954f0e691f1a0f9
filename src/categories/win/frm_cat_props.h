// "Category Properties": a category's purge rule, chosen from three boxes
// that behave as a one-of-three choice (all three may end up unchecked).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace categories::win {

class TfrmCatProps {
 public:
  // Control ids, for the dialog's tests (OK is IDOK, Cancel IDCANCEL).
  enum Id : int {
    grpPurge = 101,
    chkNever,
    chkDays,
    txtDays,
    lblDays,
    chkLatest,
    txtLatest,
    lblLatest,
  };

  // Shows the dialog modally over the owner, set from the stored options.
  // The options to store on OK; nullopt on Cancel.
  static std::optional<std::string> Execute(HWND owner, const std::string& purgeOpts);
};

}  // namespace categories::win
