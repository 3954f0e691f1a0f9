/*
 * Turns a clear password into text that the Windows data protection ties to the current user, and
 * back again. Protect encrypts the bytes, encodes them in base64 and puts kPrefix in front;
 * Unprotect goes the other way and hands its input back unchanged when a step fails. A caller that
 * gets its own text back can ask IsProtectedForm whether it was clear text or a protected value
 * that could not be read.
 */
#include "store/win/data_protector.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "text/base64.h"

namespace store::win {

const char DataProtector::kPrefix[] = "dpapi:";

namespace {

// Frees the output of CryptProtectData/CryptUnprotectData, wiping it first:
// it may be the clear password.
class LocalBlob {
 public:
  LocalBlob() = default;
  ~LocalBlob() {
    if (!blob_.pbData) return;
    SecureZeroMemory(blob_.pbData, blob_.cbData);
    LocalFree(blob_.pbData);
  }
  LocalBlob(const LocalBlob&) = delete;
  LocalBlob& operator=(const LocalBlob&) = delete;

  DATA_BLOB* Out() { return &blob_; }
  const BYTE* Data() const { return blob_.pbData; }
  DWORD Size() const { return blob_.cbData; }

 private:
  DATA_BLOB blob_{0, nullptr};
};

DATA_BLOB InputBlob(const void* data, std::size_t size) {
  return DATA_BLOB{static_cast<DWORD>(size), static_cast<BYTE*>(const_cast<void*>(data))};
}

}  // namespace

std::string DataProtector::Protect(const std::string& clear) {
  // Handled before the system call, so an empty password is stored as empty text without the
  // prefix.
  if (clear.empty()) return std::string();
  DATA_BLOB input = InputBlob(clear.data(), clear.size());
  LocalBlob output;
  if (!CryptProtectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                        output.Out()))
    throw std::runtime_error("The password could not be protected (error " +
                             std::to_string(GetLastError()) + ").");
  const std::vector<std::uint8_t> bytes(output.Data(), output.Data() + output.Size());
  return kPrefix + text::Base64Encode(bytes);
}

std::string DataProtector::Unprotect(const std::string& stored) {
  const std::string prefix = kPrefix;
  if (stored.compare(0, prefix.size(), prefix) != 0) return stored;  // clear text from earlier
  const std::optional<std::vector<std::uint8_t>> bytes =
      text::Base64Decode(std::string_view(stored).substr(prefix.size()));
  // Text that does not decode, or a prefix with nothing after it, goes back whole, prefix
  // included.
  if (!bytes || bytes->empty()) return stored;
  DATA_BLOB input = InputBlob(bytes->data(), bytes->size());
  LocalBlob output;
  if (!CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          output.Out()))
    return stored;  // another user's or another machine's value: taken as it is
  // Built with its length, since the decrypted bytes carry no terminating null.
  return std::string(reinterpret_cast<const char*>(output.Data()), output.Size());
}

bool DataProtector::IsProtectedForm(const std::string& stored) const {
  return stored.rfind(kPrefix, 0) == 0;
}

}  // namespace store::win
