#include "browse/launch_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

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
      // Blanks and controls around an address are what a browser drops too.
      {" http://example.com", true},
      {"\r\n\thttp://example.com\r\n", true},
      {"", false},
      {" \t\r\n", false},
      // Judged as a browser reads it: controls and blanks inside go first.
      {"java\tscript:alert(document.domain)//://x", false},
      {"java\nscript:alert(1)//mailto:a@b", false},
      {"\x01javascript:alert(1)//http://x", false},
      {"vb\x7fscript:msgbox(1)//http://x", false},
      {"java\xC2\x85script:alert(1)//http://x", false},  // NEL, a C1 control
      {"data :text/html,<script>//http://x", false},
      {"file\t:///C:/x//http://", false},
      {"ht\ttp://example.com", true},  // an http address once read; LaunchAddress refuses it
      {"http:\x01", false},
  };
  for (const auto& c : cases) EXPECT_EQ(browse::IsSafeToLaunch(c.url), c.safe) << c.url;
}

TEST(LaunchUrlTest, WithoutControlsAndBlanksKeepsEveryOtherCharacter) {
  EXPECT_EQ(browse::WithoutControlsAndBlanks(" a\tb\r\nc\x7f\x01 d\xC2\x9F"), "abcd");
  // Letters beyond ASCII and an ideographic blank (not a control) stay; a
  // broken byte becomes U+FFFD, so that two of them around a removed
  // control never join into a C1 control ("http:/<C2><05><8F>/x").
  EXPECT_EQ(browse::WithoutControlsAndBlanks("\xCE\xB1\xE3\x80\x80z"), "\xCE\xB1\xE3\x80\x80z");
  EXPECT_EQ(browse::WithoutControlsAndBlanks("http:/\xC2\x05\x8F/x"),
            "http:/\xEF\xBF\xBD\xEF\xBF\xBD/x");
  EXPECT_FALSE(browse::IsSafeToLaunch("http:/\xC2\x05\x8F/x"));
}

TEST(LaunchUrlTest, LaunchAddressStaysOneArgumentOfACommandLine) {
  const struct {
    const char* url;
    std::optional<std::string> opened;
  } cases[] = {
      {"http://example.com/a?b=1&c=2#d", "http://example.com/a?b=1&c=2#d"},
      // The quote that would end the handler's "%1" and start new arguments.
      {"http://x.example/\" --evil-flag \"y", "http://x.example/%22%20--evil-flag%20%22y"},
      {"http://x.example/<b>\tc\r\nd\x01\x7f" "e", "http://x.example/%3Cb%3E%09c%0D%0Ad%01%7Fe"},
      {"  http://x.example/a b  \r\n", "http://x.example/a%20b"},
      {"mailto:bob@example.com?subject=\"hi there\"",
       "mailto:bob@example.com?subject=%22hi%20there%22"},
      // A C1 control goes as both of its UTF-8 bytes; other letters stay.
      {"http://x.example/\xC2\x85\xCE\xB1", "http://x.example/%C2%85\xCE\xB1"},
      // Bytes that are no UTF-8 go encoded too.
      {"http://x.example/\xFF\xC2", "http://x.example/%FF%C2"},
      // Already encoded addresses are handed on as they are.
      {"http://x.example/a%20b%22", "http://x.example/a%20b%22"},
      // A scheme broken up by such a character is no address to open.
      {"ht\ttp://example.com", std::nullopt},
      {"http:\t//example.com", std::nullopt},
      {"java\tscript:alert(document.domain)//://x", std::nullopt},
      {"file:///C:/x", std::nullopt},
      {"\"http://x.example/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const std::optional<std::string> opened = browse::LaunchAddress(c.url);
    EXPECT_EQ(opened, c.opened);
    if (opened) {
      EXPECT_TRUE(browse::IsSafeToLaunch(*opened));
    }
  }
}

}  // namespace
