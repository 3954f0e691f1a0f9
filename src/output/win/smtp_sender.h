// Sends one message with one attachment over SMTP through libcurl, on the
// calling thread: meant for a background job. TLS is Schannel's, with the
// server's certificate always verified against the system's trusted roots.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "output/email.h"
#include "ui/background_work.h"

namespace output::win {

struct SmtpMessage {
  SmtpEndpoint endpoint;
  std::string user;      // empty: no authentication
  std::string password;
  std::string from;      // sender and reply-to
  std::string to;
  std::string subject;
  std::string body;      // CR LF lines
  std::string attachmentName;
  std::string attachmentType;  // MIME type
  std::vector<std::uint8_t> attachment;
};

// What a sending has done so far, written by the sender and read by the
// dialog's timer.
class SmtpProgress {
 public:
  struct Snapshot {
    std::string status;
    std::int64_t done = 0;
    std::int64_t total = 0;  // 0 until the size is known
  };
  void SetStatus(std::string status);
  void SetBytes(std::int64_t done, std::int64_t total);
  Snapshot Get() const;

 private:
  mutable std::mutex lock_;
  Snapshot now_;
};

// Connects, sends and disconnects. A user name makes TLS a condition of
// the sending (STARTTLS or TLS from the start); the connection is aborted
// soon after the token is cancelled. Cancelled also reports Failed.
SendOutcome SendSmtp(const SmtpMessage& message, const ui::CancelToken& cancel,
                     SmtpProgress& progress);

// The outcome a libcurl result code stands for; `responseCode` is the
// server's last reply code (0 when there was none).
SendOutcome OutcomeOfCurlCode(int curlCode, long responseCode, bool userSet);

}  // namespace output::win
