/*
 * Checks the e-mail output helpers through plain function calls, without a socket, a mail server
 * or a history file. Most tests walk a table of inputs and expected results, and a failing row
 * prints its own input. The history tests pass the whole text in and take the new text back, so
 * the order of appends lives in that text alone. The server tests go from a setting string to a
 * parsed endpoint and then to its URL and TLS mode.
 */
#include "output/email.h"

#include <gtest/gtest.h>

namespace {

using output::SendOutcome;
using output::TlsMode;

TEST(EmailHistoryTest, AnAddressIsRecordedOnlyWhenNoPartOfTheHistoryHoldsIt) {
  const std::string history = "ann@example.com\r\nbob.smith@example.org\r\n";
  const struct {
    const char* address;
    bool recorded;
  } cases[] = {
      {"ann@example.com", false},      // already there
      {"smith@example.org", false},    // part of a longer address
      {"bob@example.org", true},       // not a part of any
      {"ANN@example.com", true},       // the comparison keeps case
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(output::ShouldRecordAddress(history, c.address), c.recorded) << c.address;
}

TEST(EmailHistoryTest, AppendedAddressesReadBackInTheirOrder) {
  std::string text;
  // Each result is fed back in as the next history, so the second append has to keep what the
  // first one wrote.
  for (const char* address : {"a@x.org", "b@y.org"})
    text = output::WithAddressAppended(text, address);
  EXPECT_EQ(text, "a@x.org\r\nb@y.org\r\n");
  // A file written elsewhere without a final line break, with LF lines and blanks.
  text = output::WithAddressAppended("a@x.org\n\nb@y.org", "c@z.org");
  EXPECT_EQ(output::EmailHistoryEntries(text),
            (std::vector<std::string>{"a@x.org", "b@y.org", "c@z.org"}));
  EXPECT_TRUE(output::EmailHistoryEntries("").empty());
}

// SMTP commands end at a line break and the address stands between angle brackets. A CR LF inside
// it would begin a second command, and a ">" would close the address early and turn the rest into
// parameters. AddressProblem returns an empty optional for a usable address, hence the negation in
// the check.
TEST(EmailAddressTest, AddressesThatCouldInjectCommandsAreRefused) {
  const struct {
    const char* address;
    bool usable;
  } cases[] = {
      {"someone@example.com", true},
      {"first.last+tag@sub.example.co.uk", true},
      {"someone@example.com\r\nRCPT TO:<victim@example.com>", false},
      {"someone@example.com\n", false},
      {"some\tone@example.com", false},
      {"some\x7f@example.com", false},
      {"a@b.com> SIZE=1", false},
      {"<a@b.com", false},
      {"someone", false},
      {"@example.com", false},
      {"someone@", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!output::AddressProblem(c.address).has_value(), c.usable) << c.address;
}

// Port 465 gives smtps and Implicit with or without a user. On other ports a user name turns
// Opportunistic into Required, so that a password can't go out over a plain connection. A missing
// port becomes 25, and a port has to lie in 1 to 65535 with nothing after its digits.
TEST(SmtpServerTest, HostPortAndHowTheConnectionIsSecured) {
  const struct {
    const char* setting;
    bool hasUser;
    const char* url;  // nullptr: refused
    TlsMode tls;
  } cases[] = {
      {"mail.example.com", false, "smtp://mail.example.com:25", TlsMode::Opportunistic},
      {"mail.example.com", true, "smtp://mail.example.com:25", TlsMode::Required},
      {" mail.example.com:587 ", true, "smtp://mail.example.com:587", TlsMode::Required},
      {"mail.example.com:587", false, "smtp://mail.example.com:587", TlsMode::Opportunistic},
      {"mail.example.com:465", false, "smtps://mail.example.com:465", TlsMode::Implicit},
      {"mail.example.com:465", true, "smtps://mail.example.com:465", TlsMode::Implicit},
      {"127.0.0.1:2525", true, "smtp://127.0.0.1:2525", TlsMode::Required},
      {"[::1]:465", true, "smtps://[::1]:465", TlsMode::Implicit},
      {"[::1]", false, "smtp://[::1]:25", TlsMode::Opportunistic},
      {"", false, nullptr, TlsMode::Opportunistic},
      {":25", false, nullptr, TlsMode::Opportunistic},
      {"mail.example.com:", false, nullptr, TlsMode::Opportunistic},
      {"mail.example.com:0", false, nullptr, TlsMode::Opportunistic},
      {"mail.example.com:65536", false, nullptr, TlsMode::Opportunistic},
      {"mail.example.com:25x", false, nullptr, TlsMode::Opportunistic},
      {"mail.example.com:25:26", false, nullptr, TlsMode::Opportunistic},
      {"user@mail.example.com", false, nullptr, TlsMode::Opportunistic},
      {"mail.example.com/x", false, nullptr, TlsMode::Opportunistic},
      {"smtp://mail.example.com", false, nullptr, TlsMode::Opportunistic},
      {"[::1", false, nullptr, TlsMode::Opportunistic},
      {"[::1]x", false, nullptr, TlsMode::Opportunistic},
  };
  for (const auto& c : cases) {
    const auto endpoint = output::ParseSmtpServer(c.setting, c.hasUser);
    // A fatal check, because the lines below dereference the endpoint and a row expected to parse
    // must have one.
    ASSERT_EQ(endpoint.has_value(), c.url != nullptr) << c.setting;
    // Refused rows stop here, so the TLS mode in their table entry is only a filler.
    if (!endpoint) continue;
    EXPECT_EQ(endpoint->Url(), c.url) << c.setting;
    EXPECT_EQ(endpoint->tls, c.tls) << c.setting << " user " << c.hasUser;
  }
}

TEST(EmailMessageTest, BodyAndAttachmentName) {
  const std::string body = output::EmailBody();
  // With position 0, rfind can match at the very start only, which makes it a prefix test.
  EXPECT_EQ(body.rfind("Stashling Image Clip Attached ... \r\n\r\n\r\n", 0), 0u);
  // Every line ends in CR LF, the last one empty.
  EXPECT_EQ(body.substr(body.size() - 4), "\r\n\r\n");
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\n') {
      EXPECT_EQ(body[i - 1], '\r') << i;
    }
  }

  const struct {
    const char* type;
    const char* file;
    const char* contentType;
  } cases[] = {
      {"Bitmap", "clip.bmp", "image/bmp"},
      {" Metafile ", "clip.bmp", "image/emf"},
      {"Text", "clip.rtf", "application/rtf"},
      {"RTF", "clip.rtf", "application/rtf"},
      {"Drop Files", "clip.rtf", "application/rtf"},
      {"", "clip.rtf", "application/rtf"},
  };
  // The functions return C strings, so STREQ is needed to compare characters instead of pointers.
  // Types are matched with their surrounding spaces, and a type that is neither picture kind, even
  // an empty one, falls back to RTF.
  for (const auto& c : cases) {
    EXPECT_STREQ(output::AttachmentFileName(c.type), c.file) << c.type;
    EXPECT_STREQ(output::AttachmentContentType(c.type), c.contentType) << c.type;
  }
}

// Sent and NoEncryption have complete texts of their own and are compared whole. The outcomes in
// the table share a prefix and differ in the reason, so only these two parts are pinned and the
// wording between them may change.
TEST(EmailStatusTest, EveryFailureSaysUnableToConnectAndWhy) {
  EXPECT_EQ(output::SendStatusText(SendOutcome::Sent), "All Done!");
  EXPECT_EQ(output::SendStatusText(SendOutcome::NoEncryption),
            "The server offers no encryption; the password was not sent.");
  const struct {
    SendOutcome outcome;
    const char* reason;
  } cases[] = {
      {SendOutcome::Refused, "refused"},
      {SendOutcome::NoSuchHost, "no such host"},
      {SendOutcome::AuthFailed, "authentication failed"},
      {SendOutcome::CertUntrusted, "certificate is not trusted"},
      {SendOutcome::TimedOut, "did not answer in time"},
      {SendOutcome::TlsFailed, "encrypted connection"},
      {SendOutcome::Rejected, "rejected"},
      {SendOutcome::BadServer, "host name or host:port"},
      {SendOutcome::Failed, "failed"},
  };
  for (const auto& c : cases) {
    const std::string text = output::SendStatusText(c.outcome);
    EXPECT_EQ(text.rfind("Unable to Connect", 0), 0u) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  }
}

}  // namespace
