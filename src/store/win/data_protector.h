// The SMTP password protected for the current Windows user (DPAPI). Stored
// form: "dpapi:" followed by the protected bytes in base64.
#pragma once

#include <string>

#include "store/settings.h"

namespace store::win {

class DataProtector : public SecretProtector {
 public:
  static const char kPrefix[];  // "dpapi:"

  // An empty password stays empty. Throws std::runtime_error when the system
  // refuses to protect it: the clear text must not be stored instead.
  std::string Protect(const std::string& clear) override;
  // A value without the prefix, or one this user cannot unprotect, is
  // returned unchanged.
  std::string Unprotect(const std::string& stored) override;
  // Starts with the prefix.
  bool IsProtectedForm(const std::string& stored) const override;
};

}  // namespace store::win
