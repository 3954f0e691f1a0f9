/*
 * Runs a modal dialog that sends one clip to one address. Execute keeps an SmtpState on its stack
 * and hands its address to WM_INITDIALOG, which stores it in the dialog's user data for later
 * messages. Send checks the input on the dialog's thread, then gives a self-contained SmtpMessage
 * to background work; a timer meanwhile polls the shared SmtpProgress, and a completion handler
 * restores the dialog and shows the outcome. FormShow creates the work object, so it has to run
 * before Send is pressed.
 */
#include "output/win/frm_smtp.h"

#include <commctrl.h>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "output/email.h"
#include "output/win/smtp_sender.h"
#include "platform/win/file_system.h"
#include "text/win/wide.h"
#include "ui/background_work.h"
#include "ui/dialog_template.h"
#include "ui/window.h"

namespace output::win {
namespace {

using Id = TfrmSMTP::Id;

// While a sending runs, its progress is shown this often.
constexpr UINT_PTR kProgressTimer = 1;
constexpr UINT kProgressMs = 100;
constexpr int kListEntries = 8;  // the drop-down shows this many addresses

// The history file is in the system's ANSI code page.
std::string FromAnsi(const std::string& bytes) {
  // The conversion call fails for a length of zero, hence the early return. The first call only
  // measures and the second fills the buffer.
  if (bytes.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                                    nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return Narrow(wide);
}

std::string ToAnsi(const std::string& utf8) {
  const std::wstring wide = Widen(utf8);
  if (wide.empty()) return {};
  // With flags of 0, a character missing from the code page is written as a look-alike or the
  // default character, and the call does not report it.
  const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), n,
                      nullptr, nullptr);
  return bytes;
}

struct SmtpState {
  std::string dataFolder;
  SmtpAccount account;
  // Borrowed from Execute's caller, which waits until the dialog has closed.
  const std::function<EmailAttachment()>* attachment = nullptr;
  std::unique_ptr<ui::BackgroundWork> work;
  // The worker holds its own reference, so resetting this one does not take the object from it.
  // Null until the first sending starts and again after one completes.
  std::shared_ptr<SmtpProgress> progress;
  std::size_t typedLength = 0;  // of the address as typed, before a look-up completed it
  bool completing = false;      // the look-up's own change of the text

  std::string PathOf(const std::string& name) const { return dataFolder + "\\" + name; }
};

ui::DialogTemplate Template() {
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  ui::DialogTemplate t(style, 240, 86, L"Send Clip to Email Recipient", 8, L"MS Shell Dlg");
  t.AddItem(ui::kStaticClass, SS_LEFT, 7, 7, 226, 9, Id::lblEmail,
            L"Send to this email address :");
  t.AddItem(ui::kComboBoxClass, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 7, 18,
            226, 120, Id::cboEmail, L"");
  t.AddItem(PROGRESS_CLASSW, PBS_SMOOTH, 7, 37, 226, 9, Id::pb, L"");
  t.AddItem(ui::kButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, 129, 52, 50, 14, IDOK, L"Send");
  t.AddItem(ui::kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, 183, 52, 50, 14, IDCANCEL, L"Cancel");
  // The zero rectangle is intended: a status bar sets its own size and place at the bottom of its
  // parent.
  t.AddItem(STATUSCLASSNAMEW, CCS_BOTTOM, 0, 0, 0, 0, Id::StatusBar1, L"");
  return t;
}

void SetStatus(HWND dialog, const std::string& text) {
  // The temporary wide string lives until the call returns, which is long enough because
  // SendMessage waits for the control.
  SendDlgItemMessageW(dialog, Id::StatusBar1, SB_SETTEXTW, 0,
                      reinterpret_cast<LPARAM>(Widen(text).c_str()));
}

void LoadHistory(HWND dialog, const SmtpState& state) {
  HWND combo = GetDlgItem(dialog, Id::cboEmail);
  // Emptying the combo box clears its edit field as well, so the typed text is saved here and put
  // back at the end.
  const std::wstring typed = Widen(ui::WindowText(combo));
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  platform::win::WinFileSystem fs;
  const std::string text = FromAnsi(fs.ReadFile(state.PathOf(kEmailHistoryFile)).value_or(""));
  for (const std::string& address : EmailHistoryEntries(text))
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(address).c_str()));
  SetWindowTextW(combo, typed.c_str());
}

void ShowSending(HWND dialog, bool sending) {
  HWND send = GetDlgItem(dialog, IDOK);
  // A disabled button keeps no focus: the keys (Escape above all) go on
  // reaching the dialog through the address box.
  if (sending && GetFocus() == send)
    SendMessageW(dialog, WM_NEXTDLGCTL,
                 reinterpret_cast<WPARAM>(GetDlgItem(dialog, Id::cboEmail)), TRUE);
  EnableWindow(send, !sending);
  if (sending)
    SetTimer(dialog, kProgressTimer, kProgressMs, nullptr);
  else
    KillTimer(dialog, kProgressTimer);
}

void ShowProgress(HWND dialog, const SmtpState& state) {
  // KillTimer does not take back a WM_TIMER already queued, so a tick can arrive after the
  // progress object has been released.
  if (!state.progress) return;
  const SmtpProgress::Snapshot now = state.progress->Get();
  if (!now.status.empty()) SetStatus(dialog, now.status);
  // The bar counts kilobytes, so that any message size fits its range.
  HWND bar = GetDlgItem(dialog, Id::pb);
  // A total of 0 leaves the range as it was. Both sizes round up, so 1500 bytes count as 2 and
  // even a single byte shows as 1.
  if (now.total > 0)
    SendMessageW(bar, PBM_SETRANGE32, 0, static_cast<LPARAM>((now.total + 1023) / 1024));
  SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>((now.done + 1023) / 1024), 0);
}

// Look-up while typing: the first address of the history that starts with
// what was typed completes it, the added part selected so that typing on
// replaces it. Deleting completes nothing.
void cboEmailChange(HWND dialog, SmtpState& state) {
  if (state.completing) return;
  HWND combo = GetDlgItem(dialog, Id::cboEmail);
  const std::wstring typed = Widen(ui::WindowText(combo));
  const bool grew = typed.size() > state.typedLength;
  state.typedLength = typed.size();
  if (!grew) return;
  // Starting at -1 searches the list from the top. The match ignores case, so the entry set below
  // may also change the case of the typed letters.
  const LRESULT index = SendMessageW(combo, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(typed.c_str()));
  if (index == CB_ERR) return;
  const auto length = static_cast<std::size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, index, 0));
  // CB_GETLBTEXT writes a terminating null too, which lands on the string's own terminator, so
  // `length` units are enough.
  std::wstring entry(length, L'\0');
  SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(entry.data()));
  // Must be set before the text changes, or a notification caused by that change would count the
  // completed entry as typed.
  ui::FlagScope own(state.completing);
  SetWindowTextW(combo, entry.c_str());
  // Selects from the end of the typed part to the end of the text, which is what -1 stands for.
  SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(typed.size(), -1));
}

void FormShow(HWND dialog, SmtpState& state) {
  // A right edge of -1 extends the single part to the end of the bar.
  SendMessageW(GetDlgItem(dialog, Id::StatusBar1), SB_SETPARTS, 1,
               reinterpret_cast<LPARAM>(std::array<int, 1>{-1}.data()));
  SendDlgItemMessageW(dialog, Id::cboEmail, CB_SETMINVISIBLE, kListEntries, 0);
  ui::PlaceOver(dialog, GetWindow(dialog, GW_OWNER));
  SetStatus(dialog, "");
  LoadHistory(dialog, state);
  state.work = std::make_unique<ui::BackgroundWork>(dialog);
  SendMessageW(dialog, WM_NEXTDLGCTL,
               reinterpret_cast<WPARAM>(GetDlgItem(dialog, Id::cboEmail)), TRUE);
}

// Appends a new address to the history file and shows the list again.
void RecordAddress(HWND dialog, const SmtpState& state, const std::string& address) {
  platform::win::WinFileSystem fs;
  const std::string path = state.PathOf(kEmailHistoryFile);
  // The file is read afresh because the check and the append both work on its whole text, not on
  // the entries in the combo box.
  const std::string text = FromAnsi(fs.ReadFile(path).value_or(""));
  if (!ShouldRecordAddress(text, address)) return;
  // The exception also leaves btnSendClick, so nothing is sent when the history cannot be saved;
  // SmtpProc catches it.
  if (!fs.WriteFile(path, ToAnsi(WithAddressAppended(text, address))))
    throw std::runtime_error("The address history " + path + " could not be written.");
  LoadHistory(dialog, state);
}

void btnSendClick(HWND dialog, SmtpState& state) {
  if (state.work->Busy()) return;
  SendDlgItemMessageW(dialog, Id::pb, PBM_SETPOS, 0, 0);
  const std::string address = ui::WindowText(GetDlgItem(dialog, Id::cboEmail));
  // Checked before anything is written or any connection is made.
  if (const std::optional<std::string> problem = AddressProblem(address)) {
    SetStatus(dialog, *problem);
    SendMessageW(dialog, WM_NEXTDLGCTL,
                 reinterpret_cast<WPARAM>(GetDlgItem(dialog, Id::cboEmail)), TRUE);
    return;
  }
  // The sender's address goes into the message as well, so it has to pass the same check as the
  // recipient's.
  if (const std::optional<std::string> problem = AddressProblem(state.account.email)) {
    SetStatus(dialog, "Your own email address in Options is not usable. " + *problem);
    return;
  }
  // Recorded before the server setting is even parsed, so the address stays in the history when
  // the sending fails.
  RecordAddress(dialog, state, address);

  const std::optional<SmtpEndpoint> endpoint =
      ParseSmtpServer(state.account.server, !state.account.user.empty());
  if (!endpoint) {
    SetStatus(dialog, SendStatusText(SendOutcome::BadServer));
    return;
  }
  // The callback reads the editor and the database, so it runs here on the dialog's thread; the
  // worker receives finished bytes.
  EmailAttachment attachment = (*state.attachment)();
  platform::win::WinFileSystem fs;
  // The path is built and the file written while `attachment` is still whole, because its members
  // are moved into the message below. What is sent comes from memory, not from this file.
  const std::string path = state.PathOf(attachment.fileName);
  if (!fs.WriteFile(path, std::string_view(reinterpret_cast<const char*>(attachment.bytes.data()),
                                           attachment.bytes.size())))
    throw std::runtime_error("The attachment " + path + " could not be written.");

  SmtpMessage message;
  message.endpoint = *endpoint;
  message.user = state.account.user;
  message.password = state.account.password;
  message.from = state.account.email;
  message.to = address;
  message.subject = kEmailSubject;
  message.body = EmailBody();
  message.attachmentName = std::move(attachment.fileName);
  message.attachmentType = std::move(attachment.contentType);
  message.attachment = std::move(attachment.bytes);

  // A new object for each sending keeps the figures of the previous one from showing.
  state.progress = std::make_shared<SmtpProgress>();
  ShowSending(dialog, true);
  SetStatus(dialog, "Connecting to " + endpoint->host + " ...");
  // The worker's function owns the message and a reference to the progress, and touches neither
  // `state` nor a window. The completion handler uses both without a lock, so it must run on the
  // dialog's thread while the dialog exists.
  state.work->Start(
      [message = std::move(message), progress = state.progress](const ui::CancelToken& cancel) {
        return SendSmtp(message, cancel, *progress);
      },
      [dialog, &state](ui::WorkResult<SendOutcome> outcome) {
        ShowSending(dialog, false);
        // The last figures are shown before the reset, after which ShowProgress does nothing. The
        // outcome is written last because ShowProgress sets the status text too and would
        // overwrite it.
        ShowProgress(dialog, state);
        state.progress.reset();
        // A sending that could not even start says why in the status bar too.
        SetStatus(dialog, outcome.Ok() ? SendStatusText(outcome.Get())
                                       : "Unable to Connect: " + outcome.Error());
      });
}

INT_PTR CALLBACK SmtpProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_INITDIALOG has stored the pointer, hence the checks on
  // `state` below.
  auto* state = reinterpret_cast<SmtpState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  try {
    // The background work sees each message first, which is how its results get back to this
    // thread.
    if (state && state->work && state->work->HandleMessage(msg)) return TRUE;
    switch (msg) {
      case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        FormShow(dialog, *reinterpret_cast<SmtpState*>(lParam));
        return FALSE;  // the focus is set
      case WM_TIMER:
        if (wParam == kProgressTimer && state) ShowProgress(dialog, *state);
        return TRUE;
      case WM_COMMAND:
        if (LOWORD(wParam) == Id::cboEmail && HIWORD(wParam) == CBN_EDITUPDATE && state) {
          cboEmailChange(dialog, *state);
          return TRUE;
        }
        if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED && state) {
          btnSendClick(dialog, *state);
          return TRUE;
        }
        // Escape and the close box arrive as IDCANCEL too, so the notification code is not tested.
        if (LOWORD(wParam) == IDCANCEL) {
          // A sending still under way is abandoned: its connection is
          // aborted when the work ends with the dialog.
          if (state && state->work) state->work->CancelAll();
          KillTimer(dialog, kProgressTimer);
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        }
        return FALSE;
      default:
        return FALSE;
    }
  } catch (...) {
    // No exception may pass through the system's dialog code that called this procedure, so it
    // ends here and the dialog stays open.
    ui::HandleCurrentException(dialog);
  }
  // Reached only after an exception. The message then counts as handled, except WM_INITDIALOG,
  // where TRUE would ask the system to set the focus.
  return msg == WM_INITDIALOG ? FALSE : TRUE;
}

}  // namespace

void TfrmSMTP::Execute(HWND owner, const std::string& dataFolder, const SmtpAccount& account,
                       const std::function<EmailAttachment()>& attachment) {
  SmtpState state;
  state.dataFolder = dataFolder;
  state.account = account;
  state.attachment = &attachment;
  // The call blocks until EndDialog, which is why a local state and a temporary template suffice.
  // Its result is dropped, so the caller does not learn whether anything was sent.
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), Template().Get(), owner, &SmtpProc,
                          reinterpret_cast<LPARAM>(&state));
}

}  // namespace output::win
