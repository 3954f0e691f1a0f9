#include "app/file_url.h"

#include <gtest/gtest.h>

namespace {

TEST(FileUrl, EncodesWhatABrowserWouldMisread) {
  struct Case {
    const char* path;
    const char* url;
  } const cases[] = {
      {R"(C:\Program Files\Stashling\stashling.html)",
       "file:///C:/Program%20Files/Stashling/stashling.html"},
      // "#" would start a fragment, "%" an escape, a quote end the handler's "%1".
      {R"(D:\a#b\100%\"q".html)", "file:///D:/a%23b/100%25/%22q%22.html"},
      // Not ASCII: the UTF-8 bytes, each escaped.
      {"C:\\Gr\xC3\xBC\xC3\x9F" "e\\h.html", "file:///C:/Gr%C3%BC%C3%9Fe/h.html"},
      // A colon only after the drive letter stays.
      {R"(C:\a:b)", "file:///C:/a%3Ab"},
      {R"(\\server\share\help.html)", "file://server/share/help.html"},
      {"Z:/tmp/x-y_z~.html", "file:///Z:/tmp/x-y_z~.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(app::FileUrl(c.path), c.url) << c.path;
}

}  // namespace
