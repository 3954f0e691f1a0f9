/*
 * Round-trips passwords through DataProtector and checks what Unprotect does with input it cannot
 * decode. The stored form is the prefix "dpapi:" followed by Base64 text; a value that fails at
 * the prefix, the Base64 or the decryption must come back as it is.
 */
#include <gtest/gtest.h>

#include <string>

#include "store/win/data_protector.h"
#include "text/base64.h"

namespace {

using store::win::DataProtector;

TEST(DataProtectorTest, ProtectedPasswordComesBack) {
  DataProtector protector;
  // The third password begins with the prefix itself, so Protect must wrap it again instead of
  // taking it for protected already.
  const std::string passwords[] = {"s3cret", "p\xC3\xA4ss w\xC3\xB6rd",
                                   "dpapi:looks-protected", std::string(300, 'x')};
  for (const std::string& password : passwords) {
    const std::string stored = protector.Protect(password);
    EXPECT_EQ(stored.rfind("dpapi:", 0), 0u) << stored;
    EXPECT_EQ(stored.find(password), std::string::npos);
    // The prefix is six characters long, so substr(6) leaves just the Base64 part.
    EXPECT_TRUE(text::Base64Decode(stored.substr(6)).has_value());
    EXPECT_EQ(protector.Unprotect(stored), password);
  }
}

TEST(DataProtectorTest, EmptyPasswordStaysEmpty) {
  DataProtector protector;
  // No prefix is added here, so an empty stored value goes on meaning an empty password.
  EXPECT_EQ(protector.Protect(""), "");
  EXPECT_EQ(protector.Unprotect(""), "");
}

TEST(DataProtectorTest, ValuesNotInProtectedFormComeBackUnchanged) {
  DataProtector protector;
  const std::string protectedValue = protector.Protect("s3cret");
  const std::string cases[] = {
      "plain password",                                   // stored in the clear earlier
      "dpapi",                                            // no colon
      "DPAPI:" + protectedValue.substr(6),                // prefix in other case
      "dpapi:",                                           // nothing after the prefix
      "dpapi:not base64!",                                // undecodable
      "dpapi:" + text::Base64Encode({1, 2, 3, 4, 5, 6}),  // decodes, is no protected data
      protectedValue.substr(0, protectedValue.size() - 8),  // cut short
  };
  for (const std::string& value : cases) EXPECT_EQ(protector.Unprotect(value), value) << value;
}

}  // namespace
