// Sending a clip by e-mail: the address history, the checks made before any
// connection, where and how to connect, the message's texts, and the status
// texts a sending ends with. The SMTP conversation itself is libcurl's
// (output/win/smtp_sender.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace output {

// The address history "_emails" in the data folder: one address per line,
// in the order first used.
constexpr const char* kEmailHistoryFile = "_emails";

// The history's addresses, in file order, blank lines left out.
std::vector<std::string> EmailHistoryEntries(std::string_view fileText);
// An address is recorded unless it occurs anywhere in the history text
// already (so also not when it is part of a longer address there).
bool ShouldRecordAddress(std::string_view fileText, std::string_view address);
// The history text with the address appended as a new line.
std::string WithAddressAppended(std::string_view fileText, std::string_view address);

// Why an address cannot be used, or nullopt when it can. A control
// character (a line break above all) would let the address inject SMTP
// commands, and angle brackets or blanks would break the envelope, so
// such an address is refused before any connection is made.
std::optional<std::string> AddressProblem(std::string_view address);

enum class TlsMode {
  Implicit,       // TLS from the first byte (smtps, port 465)
  Required,       // STARTTLS, and no sending without it
  Opportunistic,  // STARTTLS when the server offers it, plain otherwise
};

struct SmtpEndpoint {
  std::string host;
  int port = 25;
  TlsMode tls = TlsMode::Opportunistic;
  std::string Url() const;  // "smtp://host:port" or "smtps://host:port"
};

// The "smtpserver" setting, "host" or "host:port" (an IPv6 address in
// brackets), and how to secure the connection: port 465 is TLS from the
// start; otherwise STARTTLS, required whenever a user name is set so that
// the password never travels in the clear. nullopt for a setting that
// names no usable host or port.
std::optional<SmtpEndpoint> ParseSmtpServer(std::string_view setting, bool hasUser);

constexpr const char* kEmailSubject = "Stashling Clip";
// The message body, lines ending in CR LF.
std::string EmailBody();
// "clip.bmp" for a picture clip, "clip.rtf" for every other kind.
const char* AttachmentFileName(std::string_view clipType);
// The attachment's MIME type: the picture's own format, or rich text.
const char* AttachmentContentType(std::string_view clipType);

// How a sending ended.
enum class SendOutcome {
  Sent,
  Refused,          // nothing listens on the port, or the server said no
  NoSuchHost,
  AuthFailed,
  CertUntrusted,    // the certificate does not verify or names another host
  TimedOut,
  NoEncryption,     // a user name is set and the server offers no TLS
  TlsFailed,        // the TLS handshake failed for another reason
  Rejected,         // the server refused the sender, the recipient or the message
  BadServer,        // the server setting names no usable host or port
  Failed,           // anything else
};

// The dialog's status text for an outcome: "All Done!", or "Unable to
// Connect" with the reason a user can act on.
std::string SendStatusText(SendOutcome outcome);

}  // namespace output
