// "Properties": the stored details of one clip, with its name, window,
// address, comments and hotkey to edit. The decisions are the core's
// (browse/clip_properties.h); this is the form.
#pragma once

#include <windows.h>

#include <cstdint>

#include "store/database.h"

namespace browse::win {

class TfrmProperties {
 public:
  // Control ids, for the dialog's tests (Save is IDOK, Cancel IDCANCEL).
  enum Id : int {
    tc = 101,
    imgtyp,
    lblType,
    lblSize,
    lblDate,
    lblName,
    txtName,
    lblWindow,
    txtWindow,
    lblURL,
    txtURL,
    grpHot,
    chkHotKey,
    cboSysKeys,
    lblDash,
    cboHotKey,
    chkPaste,
    chkSendkeys,
    memo,
  };

  // Shows the clip's properties modally over the owner. True when Save
  // stored the changes; a refused or failed save keeps the dialog open
  // (a store error is reported), so false means nothing was stored.
  static bool Execute(HWND owner, store::Database& db, std::int64_t clipId);
};

}  // namespace browse::win
