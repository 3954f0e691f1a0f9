/*
 * Asks Windows for the program's own folder and for the user's roaming data folder. Paths are cut
 * in wide characters and narrowed last. On failure the first function gives an empty string, the
 * second nullopt.
 */
#include "platform/win/folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <memory>
#include <vector>

#include "text/win/wide.h"

namespace platform::win {

std::string ExeFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    // A cut path returns the full buffer size, so only a smaller length is complete: 259
    // characters fit the first buffer of 260, a longer path is asked for again with 520.
    if (length < buffer.size()) {
      std::wstring path(buffer.data(), length);
      const std::size_t slash = path.find_last_of(L"\\/");
      return Narrow(slash == std::wstring::npos ? std::wstring() : path.substr(0, slash));
    }
    // Truncated: a long path; try a bigger buffer.
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

// The shell allocates the path with the COM task allocator, so plain delete must not free it.
struct CoTaskMemDeleter {
  void operator()(wchar_t* p) const { CoTaskMemFree(p); }
};

}  // namespace

std::optional<std::string> AppDataFolder() {
  wchar_t* raw = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &raw);
  // The buffer is the caller's to free even when the call fails.
  std::unique_ptr<wchar_t, CoTaskMemDeleter> path(raw);
  if (FAILED(hr) || !path || !*path) return std::nullopt;
  std::wstring folder(path.get());
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  if (folder.empty()) return std::nullopt;
  return Narrow(folder);
}

}  // namespace platform::win
