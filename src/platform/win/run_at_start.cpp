/*
 * Manages the registry value through which Windows starts the program when the user signs in.
 * Writing and removing go through RegKey::Create, which makes a missing key, while reading opens
 * an existing key and leaves the registry unchanged.
 */
#include "platform/win/run_at_start.h"

#include <windows.h>

#include <vector>

#include "platform/win/registry.h"
#include "text/win/wide.h"

namespace platform::win {

const wchar_t kRunKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kRunValueName[] = L"Stashling";

std::string ProgramPath() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A length equal to the buffer size means the path was cut. A failed call returns 0 and ends
    // here with an empty path.
    if (length < path.size()) return Narrow(std::wstring(path.data(), length));
    path.resize(path.size() * 2);  // cut short: a longer path
  }
}

bool SetRunAtStart(bool on, const std::string& programPath) {
  RegKey key = RegKey::Create(HKEY_CURRENT_USER, kRunKeyPath);
  if (!key) return false;
  if (on) return WriteRegString(key.Get(), kRunValueName, L"\"" + Widen(programPath) + L"\"");
  const LSTATUS status = RegDeleteValueW(key.Get(), kRunValueName);
  // An absent value is already off, so switching off twice succeeds both times.
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

std::optional<std::string> ReadRunAtStart() {
  RegKey key = RegKey::Open(HKEY_CURRENT_USER, kRunKeyPath);
  const std::optional<std::wstring> value = ReadRegString(key.Get(), kRunValueName);
  if (!value) return std::nullopt;
  // The data comes back as stored: a path written by SetRunAtStart still has its quotes.
  return Narrow(*value);
}

}  // namespace platform::win
