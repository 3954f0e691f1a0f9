/*
 * Holds the text rules for sending a clip by mail: the address history, the checks on the
 * recipient and server settings, the attachment's name and type, and the wording of the result.
 * The functions work on the strings they are given and do no file or network access themselves.
 * ParseSmtpServer checks the server setting with the small helpers above it and picks the
 * encryption mode, and the endpoint's Url then relies on that checked host.
 */
#include "output/email.h"

#include <cctype>

namespace output {

std::vector<std::string> EmailHistoryEntries(std::string_view fileText) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  // Accepts both line endings and skips empty lines: "a\r\n\r\nb" gives "a" and "b". After a final
  // newline start equals the size, which substr allows, and the empty rest is dropped.
  while (start <= fileText.size()) {
    std::size_t end = fileText.find('\n', start);
    if (end == std::string_view::npos) end = fileText.size();
    std::string_view line = fileText.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) entries.emplace_back(line);
    start = end + 1;
  }
  return entries;
}

bool ShouldRecordAddress(std::string_view fileText, std::string_view address) {
  return !address.empty() && fileText.find(address) == std::string_view::npos;
}

// Closes an unfinished last line first, so "x" with "y" added becomes "x\r\ny\r\n"; text already
// ending in a newline gets no second break.
std::string WithAddressAppended(std::string_view fileText, std::string_view address) {
  std::string text(fileText);
  if (!text.empty() && text.back() != '\n') text += "\r\n";
  text.append(address);
  text += "\r\n";
  return text;
}

// Returns the message to show, or nullopt when the address passes.
std::optional<std::string> AddressProblem(std::string_view address) {
  if (address.empty()) return "Enter the address to send the clip to.";
  for (const char c : address) {
    // Without the cast, bytes above 0x7F could be negative and would count as control characters.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F)
      return "The address holds a line break or another control character.";
    if (c == ' ' || c == '<' || c == '>')
      return "The address holds a blank or an angle bracket.";
  }
  // Something must stand on both sides of the last @: "@b" fails with at 0, and "a@" fails because
  // at + 1 is the size, 2.
  const std::size_t at = address.rfind('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == address.size())
    return "The address needs a name, an @ and a domain.";
  return std::nullopt;
}

std::string SmtpEndpoint::Url() const {
  // A checked host name cannot contain a colon, so one marks an IPv6 address. The brackets,
  // stripped when parsing, go back on to keep its colons apart from the port's.
  const bool ipv6 = host.find(':') != std::string::npos;
  return std::string(tls == TlsMode::Implicit ? "smtps://" : "smtp://") +
         (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

namespace {

// The result is a view into the caller's text and lives no longer than that text.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Letters, digits, '-', '.' and '_' name a host; nothing that could change
// the meaning of the URL the host goes into.
bool ValidHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  // The cast matters: isalnum must not be given a negative char.
  for (const char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_')
      return false;
  return true;
}

// Looks at the characters only, not at their grouping. Dots are allowed for addresses that end in
// IPv4 form.
bool ValidIpv6(std::string_view host) {
  if (host.empty()) return false;
  for (const char c : host)
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
  return true;
}

std::optional<int> ParsePort(std::string_view text) {
  // Five digits give at most 99999, so the sum below cannot overflow an int; the range check then
  // refuses values such as 70000.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int port = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

}  // namespace

// Returns nullopt for a setting that cannot be used. Without a port in the text, the endpoint
// keeps its default one.
std::optional<SmtpEndpoint> ParseSmtpServer(std::string_view setting, bool hasUser) {
  setting = Trimmed(setting);
  SmtpEndpoint endpoint;
  std::string_view host = setting;
  std::optional<std::string_view> portText;
  if (!setting.empty() && setting.front() == '[') {
    const std::size_t close = setting.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // For "[a:b]:587" close is 4, so the host is the 3 characters "a:b" and the rest is ":587".
    host = setting.substr(1, close - 1);
    const std::string_view rest = setting.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      portText = rest.substr(1);
    }
    if (!ValidIpv6(host)) return std::nullopt;
  } else {
    // The first colon splits host and port, so an IPv6 address needs brackets: in "a:b:c" the port
    // text would be "b:c", which ParsePort refuses.
    const std::size_t colon = setting.find(':');
    if (colon != std::string_view::npos) {
      host = setting.substr(0, colon);
      portText = setting.substr(colon + 1);
    }
    if (!ValidHostName(host)) return std::nullopt;
  }
  // An absent port differs from an empty one: "mail" passes, while "mail:" is refused.
  if (portText) {
    const std::optional<int> port = ParsePort(*portText);
    if (!port) return std::nullopt;
    endpoint.port = *port;
  }
  endpoint.host = std::string(host);
  // Port 465 speaks TLS from the first byte. On other ports a user name makes encryption
  // mandatory, since a password would go with it.
  if (endpoint.port == 465)
    endpoint.tls = TlsMode::Implicit;
  else
    endpoint.tls = hasUser ? TlsMode::Required : TlsMode::Opportunistic;
  return endpoint;
}

std::string EmailBody() {
  return "Stashling Image Clip Attached ... \r\n"
         "\r\n"
         "\r\n"
         "This clipping was sent to you with Stashling, the clipboard manager "
         "(https://stashling.app).\r\n"
         "\r\n";
}

// The comparison is case-sensitive after trimming, and any other type, an empty one included,
// counts as rich text. The pointer is to a literal, so nobody frees it.
const char* AttachmentFileName(std::string_view clipType) {
  const std::string_view type = Trimmed(clipType);
  return type == "Bitmap" || type == "Metafile" ? "clip.bmp" : "clip.rtf";
}

const char* AttachmentContentType(std::string_view clipType) {
  const std::string_view type = Trimmed(clipType);
  if (type == "Bitmap") return "image/bmp";
  if (type == "Metafile") return "image/emf";
  return "application/rtf";
}

std::string SendStatusText(SendOutcome outcome) {
  // Outcomes that leave the switch must set this, as it is appended below; a new outcome needs its
  // own case.
  const char* reason = nullptr;
  switch (outcome) {
    case SendOutcome::Sent:
      return "All Done!";
    case SendOutcome::NoEncryption:
      return "The server offers no encryption; the password was not sent.";
    case SendOutcome::Refused:
      reason = "the server refused the connection";
      break;
    case SendOutcome::NoSuchHost:
      reason = "no such host; check the SMTP server name";
      break;
    case SendOutcome::AuthFailed:
      reason = "authentication failed; check the user name and password";
      break;
    case SendOutcome::CertUntrusted:
      reason = "the server's certificate is not trusted";
      break;
    case SendOutcome::TimedOut:
      reason = "the server did not answer in time";
      break;
    case SendOutcome::TlsFailed:
      reason = "the encrypted connection could not be set up";
      break;
    case SendOutcome::Rejected:
      reason = "the server rejected the sender, the recipient or the message";
      break;
    case SendOutcome::BadServer:
      reason = "the SMTP server in Options is not a host name or host:port";
      break;
    case SendOutcome::Failed:
      reason = "the connection failed";
      break;
  }
  return std::string("Unable to Connect: ") + reason + ".";
}

}  // namespace output
