/*
 * Checks which addresses IsSafeToLaunch accepts: web, FTP and mail ones, but no files, commands or
 * scripts.
 */
#include "browse/launch_url.h"

#include <gtest/gtest.h>

namespace {

TEST(LaunchUrlTest, OnlyWebAndMailAddressesAreOpened) {
  const struct {
    const char* url;
    bool safe;
  } cases[] = {
      {"http://example.com/a", true},
      {"HTTPS://example.com", true},
      {"ftp://files.example.com/x", true},
      {"mailto:someone@example.com", true},
      {"http://", false},
      {"file:///C:/Windows/System32/calc.exe", false},
      {"C:\\Windows\\System32\\cmd.exe", false},
      {"javascript:alert(1)", false},
      {"cmd /c del *", false},
      {" http://example.com", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(browse::IsSafeToLaunch(c.url), c.safe) << c.url;
}

}  // namespace
