#include "paste/win/paste_commands.h"

#include <optional>
#include <utility>

#include "app/win/main_menu.h"
#include "browse/clip_list.h"
#include "browse/win/clip_list_commands.h"
#include "browse/win/clip_list_view.h"
#include "browse/win/clip_viewer.h"
#include "capture/win/clipboard_reader.h"
#include "paste/send_keys.h"
#include "paste/win/clipboard_writer.h"
#include "text/win/wide.h"
#include "ui/window.h"

namespace paste::win {
namespace {

// The fixed key strings: Alt, Ctrl and Shift released one by one, and Ctrl+V.
const std::wstring kAltUp(1, paste::kAltUpCode);
const std::wstring kCtrlUp(1, paste::kCtrlUpCode);
const std::wstring kShiftUp(1, paste::kShiftUpCode);
const std::wstring kCtrlV = std::wstring(1, paste::kCtrlDownCode) + L"v" + kCtrlUp;

// Runs the action when the scope ends, on every way out.
template <typename Action>
class AtScopeEnd {
 public:
  explicit AtScopeEnd(Action action) : action_(std::move(action)) {}
  ~AtScopeEnd() { action_(); }
  AtScopeEnd(const AtScopeEnd&) = delete;
  AtScopeEnd& operator=(const AtScopeEnd&) = delete;

 private:
  Action action_;
};

std::string ClassName(HWND window) {
  wchar_t name[256] = L"";
  GetClassNameW(window, name, 256);
  return Narrow(name);
}

}  // namespace

PasteCommands::PasteCommands(app::MainServices& main, browse::ClipListView& list,
                             browse::win::ClipListCommands& listCommands,
                             browse::win::ClipViewer& viewer, bool& skipNextCapture,
                             std::function<void()> processMessages)
    : main_(main),
      list_(list),
      listCommands_(listCommands),
      viewer_(viewer),
      SkipNextCapture(skipNextCapture),
      processMessages_(processMessages),
      SendKeys1(std::move(processMessages)),
      hotkeys_(main.MainWindow()) {}

void PasteCommands::PutClipOnClipboard(std::int64_t clipId) {
  SkipNextCapture = true;
  // A clip that is gone (a hotkey of a deleted clip) writes nothing, and says nothing.
  const std::optional<std::string> type = store::ReadClipType(main_.Store(), clipId);
  if (!type) return;
  const store::Bytes payload = store::ReadPayload(main_.Store(), clipId);
  WriteClipToClipboard(main_.MainWindow(), main_.EditCache(),
                       std::string(browse::TrimBlanks(*type)), payload);
  if (main_.CommandChecked(app::cmdDirectPasteOn) && PasteTargetWindow_ != main_.MainWindow())
    DirectPaste();
}

void PasteCommands::DirectPaste() {
  auto sending = gate_.Sending();
  // The PastePicker hotkey may be Ctrl+V itself, and the program's editors
  // must not take the keys.
  hotkeys_.UnregisterPastePickerHotKey();
  viewer_.SetReadOnly(true);
  AtScopeEnd restore([this] {
    viewer_.SetReadOnly(false);
    RegisterPastePickerHotKey();
  });
  POINT caret{};
  MakeWindowActive(PasteTargetWindow_, caret);
  if (GetForegroundWindow() != main_.MainWindow()) SendKeys(kAltUp + kCtrlV);
}

void PasteCommands::MakeWindowActive(HWND window, POINT& caret) {
  // Without a target there is nothing to activate.
  if (!window) return;
  if (IsIconic(window)) {
    ShowWindow(window, SW_RESTORE);
    return;
  }
  const DWORD ownThread = GetCurrentThreadId();
  const DWORD foregroundThread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE;
  if (foregroundThread == ownThread) {
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, flags);
    SetForegroundWindow(window);
    return;
  }
  // Sharing the foreground thread's input state lets us read its caret and
  // hand the foreground on.
  const bool attached = foregroundThread != 0 && AttachThreadInput(ownThread, foregroundThread, TRUE);
  POINT position{};
  if (GetCaretPos(&position)) {
    RECT focused{};
    if (HWND focus = GetFocus()) GetWindowRect(focus, &focused);
    caret = {position.x + focused.left, position.y + focused.top};
  }
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, flags);
  SetForegroundWindow(window);
  if (attached) AttachThreadInput(ownThread, foregroundThread, FALSE);
}

void PasteCommands::TrackPasteTarget() {
  HWND foreground = GetForegroundWindow();
  if (foreground == main_.MainWindow()) return;
  if (!main_.CommandChecked(app::cmdDirectPasteOn) || !foreground) return;
  // The program's own dialogs are never a paste target.
  DWORD process = 0;
  GetWindowThreadProcessId(foreground, &process);
  if (process == GetCurrentProcessId()) return;
  if (browse::TrimBlanks(ClassName(foreground)).find("Shell_TrayWnd") != std::string_view::npos)
    return;
  if (foreground == PasteTargetWindow_) return;
  PasteTargetWindow_ = foreground;
  main_.SetStatusText(1, "DirectPaste : " + ui::WindowText(foreground));
}

void PasteCommands::mnuDirectPasteClick() {
  if (main_.CommandChecked(app::cmdTrayDirectPaste)) {
    main_.CheckCommand(app::cmdDirectPasteOn, false);
    main_.CheckCommand(app::cmdTrayDirectPaste, false);
    store::WriteFlag(main_.Store(), &store::Settings::directPaste, false);
    if (main_.StatusText(1).find("DirectPaste") != std::string::npos)
      main_.SetStatusText(1, "DirectPaste Off");
  } else {
    store::WriteFlag(main_.Store(), &store::Settings::directPaste, true);
    main_.CheckCommand(app::cmdDirectPasteOn, true);
    main_.CheckCommand(app::cmdTrayDirectPaste, true);
    main_.SetStatusText(1, "DirectPaste On");
  }
}

void PasteCommands::ApplyDirectPasteSetting() {
  const bool on = main_.Settings().directPaste;
  main_.CheckCommand(app::cmdDirectPasteOn, on);
  main_.CheckCommand(app::cmdTrayDirectPaste, on);
  main_.SetStatusText(1, on ? "DirectPaste On" : "DirectPaste Off");
}

void PasteCommands::mnuCopyClick() {
  if (viewer_.EditorFocused()) {
    viewer_.CopySelection();
    return;
  }
  const int index = list_.SelectedIndex();
  if (index >= 0) PutClipOnClipboard(list_.Row(index).id);
}

void PasteCommands::mnuCutClick() {
  if (viewer_.EditorFocused()) {
    viewer_.CutSelection();
    return;
  }
  mnuCopyClick();
  listCommands_.popDetDelClick();
}

void PasteCommands::vpCopyClick() {
  if (viewer_.EditorVisible()) {
    if (!viewer_.SelectionEmpty()) {
      viewer_.CopySelection();
    } else if (const int index = list_.SelectedIndex(); index >= 0) {
      PutClipOnClipboard(list_.Row(index).id);
    }
    return;
  }
  // The picture shown goes as a bitmap, a metafile's rendering included.
  ui::UniqueBitmap picture = viewer_.PictureAsBitmap();
  if (picture) WriteBitmapToClipboard(main_.MainWindow(), picture.Get());
}

void PasteCommands::mnuPasteClick() { viewer_.PasteIntoVisible(); }

void PasteCommands::RegisterHotKeysAtStart() {
  hotkeys_.RegisterFixedHotKeys();
  RegisterPastePickerHotKey();
  RegisterClipHotKeys();
}

void PasteCommands::RegisterClipHotKeys() { hotkeys_.RegisterClipHotKeys(main_.Store()); }

void PasteCommands::RegisterPastePickerHotKey() {
  hotkeys_.RegisterPastePickerHotKey(main_.Settings().pastePicker, main_.Settings().ppickerHK);
}

void PasteCommands::ReleaseHotKeys() { hotkeys_.ReleaseAll(main_.Settings().pastePicker); }

void PasteCommands::OnHotKey(int hotkeyId) {
  const MyHotKeyInfo* entry = nullptr;
  const ClipHotkeys::Kind kind = hotkeys_.Find(hotkeyId, &entry);
  if (kind == ClipHotkeys::Kind::None) return;
  const auto admitted = gate_.Admit();
  if (!admitted) return;
  switch (kind) {
    case ClipHotkeys::Kind::PrevClip:
      CopyNeighbour(true);
      break;
    case ClipHotkeys::Kind::NextClip:
      CopyNeighbour(false);
      break;
    case ClipHotkeys::Kind::PastePicker:
      break;  // the PastePicker window is not part of this build yet
    case ClipHotkeys::Kind::Clip:
      ClipHotKeyPressed(*entry);
      break;
    case ClipHotkeys::Kind::None:
      break;
  }
}

void PasteCommands::CopyNeighbour(bool previous) {
  const int index = list_.SelectedIndex();
  if (index < 0) return;
  // On the last row Alt+Down does nothing at all; on the first row Alt+Up
  // still copies.
  if (!previous && index + 1 >= list_.Count()) return;
  PutClipOnClipboard(list_.Row(index).id);
  const int next = previous ? index - 1 : index + 1;
  if (next < 0) return;
  list_.SetSelected(index, false);
  list_.SelectFocusAndShow(next);
}

void PasteCommands::ClipHotKeyPressed(const MyHotKeyInfo& entry) {
  const std::int64_t clipId = std::stoll(entry.clipId);
  // The copy itself must never DirectPaste: the action decides about pasting.
  const bool directPaste = main_.CommandChecked(app::cmdDirectPasteOn);
  main_.CheckCommand(app::cmdDirectPasteOn, false);
  {
    AtScopeEnd restore([&] { main_.CheckCommand(app::cmdDirectPasteOn, directPaste); });
    PutClipOnClipboard(clipId);
  }
  processMessages_();
  if (entry.action != 1 && entry.action != 2) return;

  // The hotkey's own modifiers are still down: let go of them first.
  SendKeys(kAltUp);
  SendKeys(kCtrlUp);
  SendKeys(kShiftUp);
  processMessages_();
  POINT caret{};
  MakeWindowActive(PasteTargetWindow_, caret);
  if (entry.action == 2) {
    std::string text;
    {
      capture::win::ClipboardOpener clipboard(main_.MainWindow());
      if (clipboard.IsOpen()) text = capture::win::ReadUnicodeText(clipboard).value_or("");
    }
    SendKeys(Widen(text));
    return;
  }
  hotkeys_.UnregisterPastePickerHotKey();
  AtScopeEnd restore([this] { RegisterPastePickerHotKey(); });
  SendKeys(kCtrlV);
}

}  // namespace paste::win
