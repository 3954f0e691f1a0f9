#include "app/win/help_commands.h"

#include <shellapi.h>

#include <fstream>
#include <iterator>

#include "app/data_folder.h"
#include "app/file_url.h"
#include "app/version.h"
#include "app/win/app_commands.h"
#include "text/win/wide.h"
#include "ui/command_table.h"
#include "ui/dialog_template.h"
#include "ui/dialogs.h"
#include "ui/modal_dialog.h"
#include "ui/window.h"

namespace app {

namespace {

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr WORD kNoId = 0xFFFF;
constexpr WORD kNotices = 101;
// The notices are about 90 KB; a file beyond this is not ours.
constexpr std::streamsize kMaxNotices = 1 << 20;

std::string ReadNotices(const std::string& path) {
  std::ifstream in(Widen(path).c_str(), std::ios::binary);
  if (!in) return {};
  std::string text(static_cast<std::size_t>(kMaxNotices), '\0');
  in.read(text.data(), kMaxNotices);
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

class AboutBox : public ui::ModalDialog {
 public:
  AboutBox(std::string version, std::string notices)
      : version_(std::move(version)), notices_(std::move(notices)) {}

  void Run(HWND owner) {
    ui::DialogTemplate t(kDialogStyle, 330, 262, L"About Stashling", 8, L"MS Shell Dlg");
    t.AddItem(ui::kStaticClass, SS_LEFT, 7, 7, 316, 10, kNoId, L"Stashling");
    const std::wstring version = Widen(version_);
    t.AddItem(ui::kStaticClass, SS_LEFT, 7, 19, 316, 20, kNoId, version.c_str());
    t.AddItem(ui::kStaticClass, SS_LEFT, 7, 43, 316, 10, kNoId,
              L"Acknowledgements and licence notices (also in notices.txt beside the program):");
    t.AddItem(ui::kEditClass,
              WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
              7, 55, 316, 180, kNotices, L"");
    t.AddItem(ui::kButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, 273, 241, 50, 14, IDOK, L"OK");
    ModalDialog::Run(owner, t);
  }

 private:
  bool OnMessage(UINT msg, WPARAM wParam, LPARAM) override {
    if (msg == WM_INITDIALOG) {
      // Past the edit control's default 32K characters.
      SendMessageW(Item(kNotices), EM_SETLIMITTEXT, 0, 0);
      SetText(kNotices, notices_);
      Focus(Item(IDOK));
      return true;
    }
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
      EndDialog(dialog_, LOWORD(wParam));
      return true;
    }
    return false;
  }

  std::string version_;
  std::string notices_;
};

}  // namespace

HelpCommands::HelpCommands(HWND owner, ui::CommandTable& commands, std::string exeFolder,
                           std::function<int()> notificationCount)
    : owner_(owner),
      exeFolder_(std::move(exeFolder)),
      notificationCount_(std::move(notificationCount)) {
  commands.Add({cmdContents, [this] { ShowContents(); }});
  commands.Add({cmdAbout, [this] { ShowAbout(); }});
}

void HelpCommands::ShowContents() {
  const std::string path = JoinPath(exeFolder_, kHelpFile);
  const std::wstring widePath = Widen(path);
  if (GetFileAttributesW(widePath.c_str()) == INVALID_FILE_ATTRIBUTES) {
    ui::ShowMessage(owner_, "The help file " + path + " cannot be found.", "Stashling",
                    MB_OK | MB_ICONERROR);
    return;
  }
  const auto opened = reinterpret_cast<INT_PTR>(
      ShellExecuteW(owner_, L"open", widePath.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (opened > 32) return;
  // No program is registered for .html files (so it is in a Wine prefix made
  // without its HTML engine): the browser of web addresses opens the file.
  const std::wstring url = Widen(FileUrl(path));
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_CLASSNAME | SEE_MASK_FLAG_NO_UI;
  info.hwnd = owner_;
  info.lpVerb = L"open";
  info.lpFile = url.c_str();
  info.lpClass = L"http";
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) {
    ui::ShowMessage(owner_, "No program could open the help file " + path + ".", "Stashling",
                    MB_OK | MB_ICONERROR);
  }
}

void HelpCommands::ShowAbout() {
  if (aboutOpen_) return;
  std::string notices = ReadNotices(JoinPath(exeFolder_, kNoticesFile));
  if (notices.empty()) notices = "The file notices.txt is missing beside the program.";
  const std::string version = "Version " STASHLING_VERSION ", " STASHLING_BITS "-bit build\n" +
                              std::string("Clipboard notifications since start: ") +
                              std::to_string(notificationCount_());
  AboutBox box(version, notices);
  aboutOpen_ = true;
  try {
    box.Run(owner_);
  } catch (...) {
    aboutOpen_ = false;
    throw;
  }
  aboutOpen_ = false;
}

}  // namespace app
