/*
 * Shows the system's open, save and folder dialogs and returns the chosen path. Each public
 * function first offers its request to the dialog responder through Ask; a reply from there is
 * final, even a refusal, and no system dialog appears. Otherwise open and save share
 * RunFileDialog, which takes the system function to run as a pointer, while the folder browser
 * runs separately with BrowseCallback.
 */
#include "ui/file_dialogs.h"

#include <commdlg.h>
#include <shlobj.h>
#include <wctype.h>

#include "text/win/wide.h"
#include "ui/dialogs.h"

namespace ui {
namespace {

// Nullopt alone is ambiguous: it comes back both when nobody answered and when the reply was not
// IDOK. The asked flag tells them apart, so callers must test it before they fall back to a system
// dialog.
std::optional<std::string> Ask(const char* kind, const std::string& caption,
                               const std::string& text, const std::string& input, bool& asked) {
  std::string answer;
  DialogRequest request;
  request.kind = kind;
  request.caption = caption;
  request.text = text;
  request.input = input;
  request.answer = &answer;
  const std::optional<int> reply = AskResponder(request);
  asked = reply.has_value();
  if (!reply || *reply != IDOK) return std::nullopt;
  return answer;
}

// Opens the browser on the starting folder once it shows.
int CALLBACK BrowseCallback(HWND window, UINT msg, LPARAM, LPARAM start) {
  // TRUE says that start points to a path string; FALSE would make the browser read it as an item
  // ID list.
  if (msg == BFFM_INITIALIZED && start) SendMessageW(window, BFFM_SETSELECTIONW, TRUE, start);
  return 0;
}

// Runs GetOpenFileNameW or GetSaveFileNameW over `filters` ("name|pattern|...")
// and gives the chosen path.
std::optional<std::string> RunFileDialog(HWND owner, const std::string& filters,
                                         const wchar_t* defaultExtension, DWORD flags,
                                         BOOL(WINAPI* run)(OPENFILENAMEW*)) {
  // The dialog wants name NUL pattern NUL ... NUL NUL.
  std::wstring filter = Widen(filters);
  for (wchar_t& c : filter)
    if (c == L'|') c = L'\0';
  // "Wav Files|*.wav" is now name NUL pattern; the first added NUL ends the pattern and the second
  // ends the list.
  filter.append(2, L'\0');
  wchar_t path[MAX_PATH * 4] = {};
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = path;
  dialog.nMaxFile = static_cast<DWORD>(std::size(path));
  dialog.lpstrDefExt = defaultExtension;
  dialog.Flags = flags | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  // A zero result covers both Cancel and a failure, such as a path too long for the buffer.
  if (!run(&dialog)) return std::nullopt;
  return Narrow(path);
}

}  // namespace

std::optional<std::string> OpenFileDialog(HWND owner, const std::string& filterName,
                                          const std::string& pattern) {
  bool asked = false;
  std::optional<std::string> answer = Ask("open", "", filterName, pattern, asked);
  if (asked) return answer;
  return RunFileDialog(owner, filterName + "|" + pattern, nullptr, OFN_FILEMUSTEXIST,
                       &GetOpenFileNameW);
}

std::optional<std::string> SaveFileDialog(HWND owner, const std::string& filters) {
  bool asked = false;
  std::optional<std::string> answer = Ask("save", "", filters, "", asked);
  if (asked) return answer;
  // Any default extension makes the dialog append the chosen filter's; the
  // first filter's stands for the filters without one ("All Files").
  std::wstring defaultExtension;
  if (const std::size_t dot = filters.find("*."); dot != std::string::npos)
    defaultExtension = Widen(filters.substr(dot + 2, filters.find('|', dot) - dot - 2));
  for (wchar_t& c : defaultExtension) c = static_cast<wchar_t>(towlower(c));
  return RunFileDialog(owner, filters, defaultExtension.c_str(), OFN_OVERWRITEPROMPT,
                       &GetSaveFileNameW);
}

std::optional<std::string> BrowseForFolder(HWND owner, const std::string& title,
                                           const std::string& start) {
  bool asked = false;
  std::optional<std::string> answer = Ask("folder", title, "", start, asked);
  if (asked) return answer;

  const std::wstring caption = Widen(title), startFolder = Widen(start);
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.lpszTitle = caption.c_str();
  // The new style needs COM initialised on this thread as a single-threaded apartment.
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = &BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(startFolder.c_str());
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (!chosen) return std::nullopt;
  wchar_t path[MAX_PATH] = {};
  const bool ok = SHGetPathFromIDListW(chosen, path);
  // The caller owns the returned ID list; freeing it before the test of ok covers both outcomes.
  CoTaskMemFree(chosen);
  if (!ok) return std::nullopt;
  return Narrow(path);
}

}  // namespace ui
