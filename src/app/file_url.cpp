#include "app/file_url.h"

namespace app {

namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string FileUrl(std::string_view windowsPath) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  std::string_view rest = windowsPath;
  if (rest.size() >= 2 && (rest[0] == '\\' || rest[0] == '/') && (rest[1] == '\\' || rest[1] == '/')) {
    rest.remove_prefix(2);  // a UNC path: the server is the address's host
  } else {
    url += '/';
  }
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(rest[i]);
    if (c == '\\' || c == '/') {
      url += '/';
    } else if (Unreserved(c) || (c == ':' && i == 1)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 0xF];
    }
  }
  return url;
}

}  // namespace app
