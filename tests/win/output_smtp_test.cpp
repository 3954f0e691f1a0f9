// The SMTP sending through libcurl against a small scripted server on
// 127.0.0.1 in this process: without a user name the message goes in the
// clear as a MIME message with a base64 attachment; with one, a server that
// offers no STARTTLS never sees AUTH or the message; a closed port is
// refused; a server that never answers is left as soon as the work is
// cancelled.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "output/email.h"
#include "output/win/smtp_sender.h"
#include "ui/background_work.h"

namespace {

using output::SendOutcome;
using output::win::SendSmtp;
using output::win::SmtpMessage;
using output::win::SmtpProgress;

// A server that offers AUTH but no STARTTLS, accepts any message and
// records every line it was sent; or, when `silent`, takes the connection
// and says nothing.
class FakeServer {
 public:
  // The socket already listens when the constructor returns, so a client can connect at once, even
  // before the thread has reached accept.
  explicit FakeServer(bool silent = false) : silent_(silent) {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The port stays zero, which lets the system pick a free one; getsockname then tells which it
    // was. Tests can therefore run beside other servers.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    listen(listener_, 1);
    // Started last, when the listener and every member the thread uses are ready.
    thread_ = std::thread([this] { Serve(); });
  }
  // Closing the sockets makes a blocked accept or recv fail, which ends Serve. Joining first would
  // wait forever on a client that stays connected or never comes.
  ~FakeServer() {
    closesocket(listener_);
    if (client_ != INVALID_SOCKET) closesocket(client_);
    thread_.join();
    WSACleanup();
  }
  int Port() const { return port_; }
  // Every line received, the message's lines included; read after the sending.
  const std::string& Received() const { return received_; }

 private:
  void Send(const char* reply) { send(client_, reply, static_cast<int>(strlen(reply)), 0); }

  void Serve() {
    client_ = accept(listener_, nullptr, nullptr);
    // A silent server returns but leaves the connection open, so the client sees a working
    // connection without a greeting. The destructor closes it.
    if (client_ == INVALID_SOCKET || silent_) return;
    Send("220 fake ESMTP\r\n");
    // TCP does not keep lines together, so an unfinished one waits here. After "EHLO x\r\nMA" the
    // EHLO is answered and "MA" stays until the rest arrives.
    std::string pending;
    bool inData = false;
    char buffer[4096];
    for (;;) {
      const int got = recv(client_, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      pending.append(buffer, static_cast<std::size_t>(got));
      // Kept raw, before the lines are split, so tests can search for text together with its line
      // ends.
      received_.append(buffer, static_cast<std::size_t>(got));
      for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 2);
        // Between DATA and the lone dot, lines belong to the message and get no reply, even when
        // one starts like a command.
        if (inData) {
          if (line == ".") {
            inData = false;
            Send("250 queued\r\n");
          }
          continue;
        }
        // Four letters are enough to tell the commands apart: "MAIL FROM:<...>" gives "MAIL",
        // which falls through to the plain 250 reply, as does "RCPT".
        const std::string verb = line.substr(0, 4);
        if (verb == "EHLO")
          Send("250-fake\r\n250-AUTH LOGIN PLAIN\r\n250 SIZE 1000000\r\n");
        else if (verb == "DATA") {
          // Set before the reply goes out; from then on the client sends the message's lines.
          inData = true;
          Send("354 go on\r\n");
        } else if (verb == "QUIT") {
          Send("221 bye\r\n");
          return;
        } else if (verb == "AUTH")
          Send("535 no\r\n");
        else
          Send("250 ok\r\n");
      }
    }
  }

  bool silent_;
  SOCKET listener_ = INVALID_SOCKET;
  // INVALID_SOCKET tells the destructor that no client was ever accepted.
  SOCKET client_ = INVALID_SOCKET;
  int port_ = 0;
  std::thread thread_;
  // Filled by the server's thread.
  std::string received_;
};

SmtpMessage MessageTo(int port, const std::string& user) {
  SmtpMessage m;
  // A user name makes the second argument true, so the same address is parsed once for plain
  // sending and once for sending with a login.
  m.endpoint = *output::ParseSmtpServer("127.0.0.1:" + std::to_string(port), !user.empty());
  m.user = user;
  // Set even without a user, so the test without a login also shows that a password alone does not
  // start one.
  m.password = "secret-password";
  m.from = "me@example.org";
  m.to = "you@example.com";
  m.subject = output::kEmailSubject;
  m.body = output::EmailBody();
  m.attachmentName = "clip.rtf";
  m.attachmentType = "application/rtf";
  const std::string rtf = "{\\rtf1 clip text}";
  m.attachment.assign(rtf.begin(), rtf.end());
  return m;
}

TEST(SmtpSendTest, WithoutUserTheMessageGoesInTheClearAsMime) {
  SmtpProgress progress;
  std::string received;
  {
    // The inner block ends the server before the checks; what it received is copied out first.
    FakeServer server;
    ui::CancelToken never;
    EXPECT_EQ(SendSmtp(MessageTo(server.Port(), ""), never, progress), SendOutcome::Sent);
    received = server.Received();
  }
  // The server did offer AUTH in its EHLO reply, so its absence is the sender's choice.
  EXPECT_EQ(received.find("AUTH"), std::string::npos);
  EXPECT_NE(received.find("MAIL FROM:<me@example.org>"), std::string::npos) << received;
  EXPECT_NE(received.find("RCPT TO:<you@example.com>"), std::string::npos) << received;
  EXPECT_NE(received.find("Subject: Stashling Clip\r\n"), std::string::npos) << received;
  EXPECT_NE(received.find("Reply-To: me@example.org\r\n"), std::string::npos) << received;
  EXPECT_NE(received.find("Content-Type: multipart/mixed"), std::string::npos) << received;
  EXPECT_NE(received.find("filename=\"clip.rtf\""), std::string::npos) << received;
  // The attachment's 17 bytes become 24 base64 characters, which fit on one line, so the search
  // below cannot be broken by a line wrap.
  EXPECT_NE(received.find("Content-Transfer-Encoding: base64"), std::string::npos) << received;
  EXPECT_NE(received.find("e1xydGYxIGNsaXAgdGV4dH0="), std::string::npos)  // the RTF in base64
      << received;
  EXPECT_NE(received.find("Stashling Image Clip Attached ... \r\n"), std::string::npos);
  const SmtpProgress::Snapshot done = progress.Get();
  // Checked first because a progress that was never set would also have `done` equal to `total`,
  // both zero.
  EXPECT_GT(done.total, 0);
  EXPECT_EQ(done.done, done.total);
}

TEST(SmtpSendTest, WithUserNoEncryptionMeansNothingIsSent) {
  SmtpProgress progress;
  std::string received;
  {
    FakeServer server;
    ui::CancelToken never;
    EXPECT_EQ(SendSmtp(MessageTo(server.Port(), "someone"), never, progress),
              SendOutcome::NoEncryption);
    received = server.Received();
  }
  // Shows that the conversation did begin; without this, the absent commands below would also be
  // true of a connection that failed.
  EXPECT_NE(received.find("EHLO"), std::string::npos) << received;
  EXPECT_EQ(received.find("AUTH"), std::string::npos) << received;
  EXPECT_EQ(received.find("MAIL"), std::string::npos) << received;
  // This form would appear in either offered login. LOGIN encodes the password alone; PLAIN puts a
  // NUL, the seven-letter user and a NUL before it, nine bytes, which is a multiple of three and
  // so leaves the password's encoding unchanged.
  EXPECT_EQ(received.find("c2EyvwF3IDZjr5B5f2Sg"), std::string::npos);  // the password in base64
}

TEST(SmtpSendTest, ClosedPortIsRefused) {
  int port = 0;
  { port = FakeServer(true).Port(); }  // closed again
  SmtpProgress progress;
  ui::CancelToken never;
  EXPECT_EQ(SendSmtp(MessageTo(port, ""), never, progress), SendOutcome::Refused);
}

TEST(SmtpSendTest, CancelLeavesAServerThatNeverAnswers) {
  FakeServer server(/*silent=*/true);
  // A message-only window is enough for an owner: it is never shown but has a handle that can
  // receive messages.
  HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                               nullptr);
  // Written by the worker and read by the test's thread, hence atomic.
  std::atomic<bool> returned{false};
  const auto start = std::chrono::steady_clock::now();
  {
    // Declared after the server and `returned`, and in an inner block, so it is destroyed before
    // both. The work uses them by reference.
    ui::BackgroundWork work(owner);
    // Declared after `work`, so this pointer is gone before the destructor of `work` waits. The
    // copy in the lambda keeps the progress alive for the worker.
    auto progress = std::make_shared<SmtpProgress>();
    work.Start(
        [&, progress](const ui::CancelToken& cancel) {
          const SendOutcome outcome = SendSmtp(MessageTo(server.Port(), ""), cancel, *progress);
          returned = true;
          return outcome;
        },
        [](ui::WorkResult<SendOutcome>) {});
    // Half a second leaves time to connect and reach the wait for the greeting, so the cancel
    // meets a blocked transfer.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(returned);  // still waiting for the greeting
  }  // cancels and waits for the work
  EXPECT_TRUE(returned);
  // The server's reply timeout is a minute; cancelling ends it within seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  DestroyWindow(owner);
}

TEST(SmtpSendTest, CurlResultsNameTheReason) {
  // The same curl code can mean different things: a failed demand for TLS is NoEncryption with a
  // user and TlsFailed without one. A send error with reply 550 is a rejection by the server, not
  // a broken connection.
  const struct {
    int code;
    long response;
    bool user;
    SendOutcome outcome;
  } cases[] = {
      {CURLE_OK, 250, false, SendOutcome::Sent},
      {CURLE_COULDNT_RESOLVE_HOST, 0, false, SendOutcome::NoSuchHost},
      {CURLE_COULDNT_CONNECT, 0, false, SendOutcome::Refused},
      {CURLE_OPERATION_TIMEDOUT, 0, true, SendOutcome::TimedOut},
      {CURLE_LOGIN_DENIED, 535, true, SendOutcome::AuthFailed},
      {CURLE_PEER_FAILED_VERIFICATION, 0, true, SendOutcome::CertUntrusted},
      {CURLE_USE_SSL_FAILED, 0, true, SendOutcome::NoEncryption},
      {CURLE_USE_SSL_FAILED, 0, false, SendOutcome::TlsFailed},
      {CURLE_SSL_CONNECT_ERROR, 0, true, SendOutcome::TlsFailed},
      {CURLE_SEND_ERROR, 550, false, SendOutcome::Rejected},
      {CURLE_RECV_ERROR, 0, false, SendOutcome::Failed},
  };
  for (const auto& c : cases)
    EXPECT_EQ(output::win::OutcomeOfCurlCode(c.code, c.response, c.user), c.outcome) << c.code;
}

}  // namespace
