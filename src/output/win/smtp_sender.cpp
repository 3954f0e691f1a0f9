/*
 * Sends one mail by setting up a libcurl easy handle and running it to the end on the calling
 * thread. SendSmtp sets the trusted roots, login, envelope, headers and the two message parts,
 * then performs the transfer. Meanwhile libcurl calls OnTransfer, which polls the cancel token and
 * passes byte counts to SmtpProgress, where another thread can read them under a lock. Setup
 * failures are thrown as exceptions; the result of the transfer itself is returned as a
 * SendOutcome.
 */
#include "output/win/smtp_sender.h"

#include <windows.h>
#include <wincrypt.h>

#include <curl/curl.h>

#include <ctime>
#include <memory>
#include <stdexcept>

namespace output::win {
namespace {

// A hanging server must not hold the dialog for ever; Cancel ends a
// sending sooner.
constexpr long kConnectTimeoutS = 30;
// Limits the wait for a single server reply, while the next one limits the whole sending.
constexpr long kResponseTimeoutS = 60;
constexpr long kTotalTimeoutS = 600;

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using UniqueEasy = std::unique_ptr<CURL, EasyDeleter>;
using UniqueMime = std::unique_ptr<curl_mime, MimeDeleter>;
using UniqueSlist = std::unique_ptr<curl_slist, SlistDeleter>;

// curl_global_init once per process, before any thread uses curl.
void InitCurlOnce() {
  // The static runs the start on the first call only and keeps its result, so after a failed start
  // later calls throw too.
  static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (init != CURLE_OK) throw std::runtime_error("The mail library could not start.");
}

// curl_slist_append returns the head, usually the one passed in, or null with the old list
// untouched. So the old pointer is let go only after success, and before reset, which would
// otherwise free the list just grown.
void Append(UniqueSlist& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (!grown) throw std::bad_alloc();
  list.release();
  list.reset(grown);
}

// The date header in the form mail programs expect, in UTC.
std::string DateHeader() {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_s(&utc, &now);
  char text[64];
  // The names come from the tables and not from the locale. tm_year counts from 1900 and tm_mon
  // from 0: 100 and 0 print as 2000 and Jan.
  std::snprintf(text, sizeof text, "Date: %s, %02d %s %04d %02d:%02d:%02d +0000",
                kDays[utc.tm_wday], utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900,
                utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

// The machine's trusted roots (the system store "ROOT") as PEM. Handed to
// libcurl, they make it check the server's chain itself with
// CertGetCertificateChain against exactly these roots, and the host name
// too: Wine's Schannel completes a handshake with a certificate nobody
// trusts, so leaving the check to Schannel would check nothing there.
std::string TrustedRootsPem() {
  HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
  if (!store) throw std::runtime_error("The trusted root certificates cannot be read.");
  std::string pem;
  // Each call frees the certificate passed in, so the loop body must not free it.
  for (PCCERT_CONTEXT cert = nullptr;
       (cert = CertEnumCertificatesInStore(store, cert)) != nullptr;) {
    DWORD size = 0;
    // The first call asks for the size, closing zero included, and the second fills the buffer;
    // appending by c_str drops that zero. A certificate that cannot be converted is left out and
    // the loop goes on.
    if (!CryptBinaryToStringA(cert->pbCertEncoded, cert->cbCertEncoded,
                              CRYPT_STRING_BASE64HEADER, nullptr, &size))
      continue;
    std::string one(size, '\0');
    if (CryptBinaryToStringA(cert->pbCertEncoded, cert->cbCertEncoded,
                             CRYPT_STRING_BASE64HEADER, one.data(), &size))
      pem.append(one.c_str());
  }
  CertCloseStore(store, 0);
  return pem;
}

// Lives on SendSmtp's stack and is reached through a plain pointer, so it must outlast
// curl_easy_perform. The flag makes the status change once, at the first byte sent.
struct Transfer {
  const ui::CancelToken* cancel;
  SmtpProgress* progress;
  bool sending = false;
};

// The two unnamed counts are the download's. libcurl also calls this about once a second while
// nothing moves, so a cancel is noticed during a wait as well.
int OnTransfer(void* data, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
  auto* transfer = static_cast<Transfer*>(data);
  if (transfer->cancel->Cancelled()) return 1;  // aborts the transfer
  if (ulnow > 0 && !transfer->sending) {
    transfer->sending = true;
    transfer->progress->SetStatus("Sending the message ...");
  }
  transfer->progress->SetBytes(ulnow, ultotal);
  return 0;
}

void Check(CURLcode code) {
  if (code != CURLE_OK) throw std::runtime_error(curl_easy_strerror(code));
}

}  // namespace

void SmtpProgress::SetStatus(std::string status) {
  std::lock_guard<std::mutex> hold(lock_);
  now_.status = std::move(status);
}

void SmtpProgress::SetBytes(std::int64_t done, std::int64_t total) {
  std::lock_guard<std::mutex> hold(lock_);
  now_.done = done;
  now_.total = total;
}

// Copies the whole snapshot under the lock, so a reader cannot get done from one update and total
// from another.
SmtpProgress::Snapshot SmtpProgress::Get() const {
  std::lock_guard<std::mutex> hold(lock_);
  return now_;
}

// The libcurl code decides first, and the reply code counts only for codes not listed: a denied
// login with reply 535 is AuthFailed, while an unlisted error is Rejected with 550 and Failed with
// 0. A cancelled transfer is among the unlisted ones.
SendOutcome OutcomeOfCurlCode(int curlCode, long responseCode, bool userSet) {
  switch (curlCode) {
    case CURLE_OK:
      return SendOutcome::Sent;
    case CURLE_COULDNT_RESOLVE_HOST:
      return SendOutcome::NoSuchHost;
    case CURLE_COULDNT_CONNECT:
      return SendOutcome::Refused;
    case CURLE_OPERATION_TIMEDOUT:
      return SendOutcome::TimedOut;
    case CURLE_LOGIN_DENIED:
      return SendOutcome::AuthFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return SendOutcome::CertUntrusted;
    case CURLE_USE_SSL_FAILED:
      return userSet ? SendOutcome::NoEncryption : SendOutcome::TlsFailed;
    case CURLE_SSL_CONNECT_ERROR:
      return SendOutcome::TlsFailed;
    default:
      break;
  }
  // A refusal of the sender, a recipient or the message itself.
  if (responseCode >= 400) return SendOutcome::Rejected;
  return SendOutcome::Failed;
}

SendOutcome SendSmtp(const SmtpMessage& message, const ui::CancelToken& cancel,
                     SmtpProgress& progress) {
  InitCurlOnce();
  UniqueEasy curl(curl_easy_init());
  if (!curl) throw std::bad_alloc();
  CURL* c = curl.get();

  const std::string url = message.endpoint.Url();
  Check(curl_easy_setopt(c, CURLOPT_URL, url.c_str()));
  Check(curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps"));
  const bool userSet = !message.user.empty();
  long useSsl = CURLUSESSL_TRY;
  // TRY goes on without TLS when the server does not offer it; ALL makes the transfer fail
  // instead.
  if (message.endpoint.tls != TlsMode::Opportunistic) useSsl = CURLUSESSL_ALL;
  Check(curl_easy_setopt(c, CURLOPT_USE_SSL, useSsl));
  // Verification stays on (libcurl's default, set here so that no change of
  // default can turn it off). A missing or unreachable revocation list does
  // not stop the sending; a revoked certificate does.
  Check(curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L));
  Check(curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L));
  Check(curl_easy_setopt(c, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT)));
  std::string roots = TrustedRootsPem();
  // libcurl keeps a pointer to the PEM text, not a copy, so the string must stay unchanged until
  // the transfer is over.
  curl_blob rootsBlob{roots.data(), roots.size(), CURL_BLOB_NOCOPY};
  Check(curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &rootsBlob));
  if (userSet) {
    Check(curl_easy_setopt(c, CURLOPT_USERNAME, message.user.c_str()));
    Check(curl_easy_setopt(c, CURLOPT_PASSWORD, message.password.c_str()));
    // Allows only the LOGIN mechanism, whatever else the server offers.
    Check(curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN"));
  }
  Check(curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS));
  Check(curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, kResponseTimeoutS));
  Check(curl_easy_setopt(c, CURLOPT_TIMEOUT, kTotalTimeoutS));
  Check(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L));

  const std::string from = "<" + message.from + ">";
  const std::string to = "<" + message.to + ">";
  Check(curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str()));
  UniqueSlist recipients;
  Append(recipients, to);
  // libcurl does not copy this list or the header list below; both must live until the transfer
  // ends.
  Check(curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get()));

  UniqueSlist headers;
  Append(headers, DateHeader());
  Append(headers, "From: " + message.from);
  Append(headers, "Reply-To: " + message.from);
  Append(headers, "To: " + message.to);
  Append(headers, "Subject: " + message.subject);
  Check(curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get()));

  // multipart/mixed: the body text, then the clip as a base64 attachment.
  UniqueMime mime(curl_mime_init(c));
  if (!mime) throw std::bad_alloc();
  curl_mimepart* text = curl_mime_addpart(mime.get());
  Check(curl_mime_data(text, message.body.data(), message.body.size()));
  Check(curl_mime_type(text, "text/plain; charset=us-ascii"));
  curl_mimepart* file = curl_mime_addpart(mime.get());
  // The length is passed, so zero bytes in the attachment do not cut it short.
  Check(curl_mime_data(file, reinterpret_cast<const char*>(message.attachment.data()),
                       message.attachment.size()));
  Check(curl_mime_filename(file, message.attachmentName.c_str()));
  Check(curl_mime_type(file, message.attachmentType.c_str()));
  Check(curl_mime_encoder(file, "base64"));
  Check(curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get()));
  Check(curl_easy_setopt(c, CURLOPT_UPLOAD, 1L));

  Transfer transfer{&cancel, &progress};
  Check(curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnTransfer));
  Check(curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer));
  // Progress calls are off by default, and without them a cancel would go unnoticed.
  Check(curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L));

  const CURLcode result = curl_easy_perform(c);
  long response = 0;
  // The reply code has to be read before the handle is freed.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
  curl.reset();  // closes the connection
  progress.SetStatus("Disconnected");
  return OutcomeOfCurlCode(result, response, userSet);
}

}  // namespace output::win
