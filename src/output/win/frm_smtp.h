// "Send Clip to Email Recipient": the recipient address (with the history of
// the addresses used, "_emails" in the data folder), Send, Cancel, a
// progress bar and a status bar. Each Send writes the attachment file into
// the data folder and sends in the background; the dialog stays open and
// answers meanwhile, and Cancel ends a sending still under way.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace output::win {

// The sender's settings.
struct SmtpAccount {
  std::string email;
  std::string server;  // "host" or "host:port"
  std::string user;    // empty: no authentication
  std::string password;
};

// The file the clip is sent as.
struct EmailAttachment {
  std::string fileName;  // "clip.rtf" or "clip.bmp"
  std::string contentType;
  std::vector<std::uint8_t> bytes;
};

class TfrmSMTP {
 public:
  // Control ids, for the dialog's tests (Send is IDOK, Cancel IDCANCEL).
  enum Id : int {
    lblEmail = 101,
    cboEmail,
    pb,
    StatusBar1,
  };

  // Shows the dialog modally over the owner. `attachment` is asked at each
  // Send, so that what goes is what the viewer shows then.
  static void Execute(HWND owner, const std::string& dataFolder, const SmtpAccount& account,
                      const std::function<EmailAttachment()>& attachment);
};

}  // namespace output::win
