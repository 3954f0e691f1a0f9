#include "paste/win/paste_commands.h"

#include <climits>
#include <optional>
#include <utility>

#include "browse/clip_list.h"
#include "browse/win/clip_list_commands.h"
#include "browse/win/clip_list_view.h"
#include "browse/win/clip_viewer.h"
#include "capture/win/clipboard_reader.h"
#include "paste/recent_clips.h"
#include "paste/send_keys.h"
#include "paste/win/clipboard_writer.h"
#include "paste/win/frm_ctrlv.h"
#include "paste/win/window_focus.h"
#include "text/win/wide.h"
#include "ui/command_table.h"
#include "ui/dialogs.h"
#include "ui/screen.h"
#include "ui/status_panel.h"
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

PasteCommands::PasteCommands(PasteHost& host, ui::CommandTable& commands, store::Database& db,
                             const store::Settings& settings, ui::StatusPanel& status,
                             browse::ClipListView& list, browse::win::ClipViewer& viewer,
                             bool& skipNextCapture)
    : host_(host),
      commands_(commands),
      db_(db),
      settings_(settings),
      status_(status),
      list_(list),
      viewer_(viewer),
      SkipNextCapture(skipNextCapture),
      SendKeys1([this] { host_.ProcessMessages(); }),
      hotkeys_(host_.MainWindow()) {
  RegisterCommands();
}

void PasteCommands::RegisterCommands() {
  auto copyCut = [this] { return viewer_.CopyCutApply(); };
  commands_.Add({cmdCopy, [this] { mnuCopyClick(); }, copyCut});
  commands_.Add({cmdCut, [this] { mnuCutClick(); }, copyCut});
  commands_.Add({cmdViewerCopy, [this] { vpCopyClick(); }});
  auto directPasteOn = [this] { return directPasteOn_; };
  commands_.Add({cmdDirectPasteOn, [this] { mnuDirectPasteClick(); }, nullptr, directPasteOn});
  commands_.Add({cmdTrayDirectPaste, [this] { mnuDirectPasteClick(); }, nullptr, directPasteOn});
  commands_.Add({cmdTrayCopyClip, [this] { RecentClips1Click(); }});
}

void PasteCommands::PutClipOnClipboard(std::int64_t clipId, DirectPasteUse use) {
  SkipNextCapture = true;
  // A clip that is gone (a hotkey of a deleted clip) writes nothing, and says nothing.
  const std::optional<std::string> type = store::ReadClipType(db_, clipId);
  if (!type) return;
  const store::Bytes payload = store::ReadPayload(db_, clipId);
  WriteClipToClipboard(host_.MainWindow(), host_.EditCache(),
                       std::string(browse::TrimBlanks(*type)), payload);
  if (use == DirectPasteUse::Allowed && directPasteOn_ &&
      PasteTargetWindow_ != host_.MainWindow())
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
  if (GetForegroundWindow() != host_.MainWindow()) SendKeys(kAltUp + kCtrlV);
}

void PasteCommands::TrackPasteTarget() {
  HWND foreground = GetForegroundWindow();
  if (foreground == host_.MainWindow()) return;
  if (!directPasteOn_ || !foreground) return;
  // The program's own dialogs are never a paste target.
  DWORD process = 0;
  GetWindowThreadProcessId(foreground, &process);
  if (process == GetCurrentProcessId()) return;
  if (browse::TrimBlanks(ClassName(foreground)).find("Shell_TrayWnd") != std::string_view::npos)
    return;
  if (foreground == PasteTargetWindow_) return;
  PasteTargetWindow_ = foreground;
  targetTitle_ = ui::WindowText(foreground);
  ShowStatus();
}

void PasteCommands::mnuDirectPasteClick() {
  directPasteOn_ = !directPasteOn_;
  store::WriteFlag(db_, &store::Settings::directPaste, directPasteOn_);
  // The target shows again once it is taken anew.
  targetTitle_.reset();
  ShowStatus();
}

void PasteCommands::ApplyDirectPasteSetting() {
  directPasteOn_ = settings_.directPaste;
  targetTitle_.reset();
  ShowStatus();
}

std::string PasteCommands::StatusText() const {
  if (!directPasteOn_) return "DirectPaste Off";
  return targetTitle_ ? "DirectPaste : " + *targetTitle_ : "DirectPaste On";
}

void PasteCommands::ShowStatus() { status_.Show(StatusText()); }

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
  host_.DeleteSelectedClips();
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
  if (picture) WriteBitmapToClipboard(host_.MainWindow(), picture.Get());
}

void PasteCommands::RegisterHotKeysAtStart() {
  ApplyAltUpDownSetting();
  RegisterPastePickerHotKey();
  RegisterClipHotKeys();
}

std::vector<std::string> PasteCommands::RegisterClipHotKeys() {
  return hotkeys_.RegisterClipHotKeys(db_);
}

bool PasteCommands::RegisterPastePickerHotKey() {
  return hotkeys_.RegisterPastePickerHotKey(settings_.pastePicker, settings_.ppickerHK);
}

void PasteCommands::ApplyAltUpDownSetting() {
  if (settings_.altUpDown)
    hotkeys_.RegisterFixedHotKeys();
  else
    hotkeys_.ReleaseFixedHotKeys();
}

void PasteCommands::ReleaseHotKeys() { hotkeys_.ReleaseAll(settings_.pastePicker); }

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
      PastePicker();
      break;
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
  PutClipOnClipboard(clipId, DirectPasteUse::Never);
  host_.ProcessMessages();
  if (entry.action != 1 && entry.action != 2) return;

  // The hotkey's own modifiers are still down: let go of them first.
  SendKeys(kAltUp);
  SendKeys(kCtrlUp);
  SendKeys(kShiftUp);
  host_.ProcessMessages();
  POINT caret{};
  MakeWindowActive(PasteTargetWindow_, caret);
  if (entry.action == 2) {
    std::string text;
    {
      capture::win::ClipboardOpener clipboard(host_.MainWindow());
      if (clipboard.IsOpen()) text = capture::win::ReadUnicodeText(clipboard).value_or("");
    }
    // The clip's own characters: none of them is a key code.
    SendKeys1.TypeText(Widen(text));
    return;
  }
  hotkeys_.UnregisterPastePickerHotKey();
  AtScopeEnd restore([this] { RegisterPastePickerHotKey(); });
  SendKeys(kCtrlV);
}

void PasteCommands::PastePicker() {
  if (GetForegroundWindow() == host_.MainWindow()) {
    // Inside the program the key is a paste, whatever combination it is.
    hotkeys_.UnregisterPastePickerHotKey();
    AtScopeEnd restore([this] { RegisterPastePickerHotKey(); });
    SendKeys(kCtrlV);
    return;
  }
  // A second press while the picker is open does nothing.
  hotkeys_.UnregisterPastePickerHotKey();
  AtScopeEnd restore([this] { RegisterPastePickerHotKey(); });
  std::vector<RecentClip> clips;
  // A store that cannot be read shows no picker, and says nothing: the
  // user is typing in another program.
  try {
    clips = ReadPickerClips(db_, settings_.showTrash, host_.TrashId());
  } catch (const store::StoreError&) {
  }
  if (clips.empty()) return;
  HWND target = GetForegroundWindow();
  host_.HideMainWindow();
  const TfrmCTRLV::Choice choice = TfrmCTRLV::Execute(
      host_.MainWindow(), clips, [this](HWND picker) { PlacePicker(picker); },
      [this] { return commands_.Enabled(browse::win::cmdItemProperties); },
      [this](const std::string& typed) {
        return ReadPickerMatches(db_, typed, settings_.showTrash, host_.TrashId());
      });
  if (choice.result == TfrmCTRLV::Result::Properties) ShowClipProperties(choice.clipId);
  if (choice.result != TfrmCTRLV::Result::Paste) return;
  PutClipOnClipboard(choice.clipId);
  // With DirectPaste on, the clip has gone into the DirectPaste target.
  if (directPasteOn_) return;
  POINT caret{};
  MakeWindowActive(target, caret);
  WaitUntilActive(target, [this] { host_.ProcessMessages(); });
  SendKeys(kCtrlV);
}

void PasteCommands::PlacePicker(HWND picker) {
  // The caret of the window in the foreground; where none can be read, the pointer.
  POINT at{};
  GetCursorPos(&at);
  POINT caret{LONG_MIN, LONG_MIN};
  MakeWindowActive(picker, caret);
  if (caret.x != LONG_MIN) at = caret;
  RECT own{};
  GetWindowRect(picker, &own);
  ui::MoveWindowTo(picker, platform::PlaceAtCaret({at.x, at.y}, own.right - own.left,
                                                  own.bottom - own.top, ui::WorkAreaAt(at)));
}

void PasteCommands::ShowClipProperties(std::int64_t clipId) {
  // The properties belong to the clip selected in the list.
  const int index = list_.IndexOfClip(clipId);
  if (index < 0) return;
  list_.ClearSelection();
  list_.SelectFocusAndShow(index);
  commands_.Run(browse::win::cmdItemProperties);
}

void PasteCommands::RecentClips1Click() {
  std::vector<ClipMenuItem> items;
  // A store that cannot be read shows an empty menu.
  try {
    items = ClipMenuItems(ReadNewestClips(db_, settings_.numClips));
  } catch (const store::StoreError&) {
  }
  ui::UniqueMenu popClips(CreatePopupMenu());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const UINT flags = MF_STRING | (items[i].newColumn ? MF_MENUBARBREAK : 0);
    AppendMenuW(popClips.Get(), flags, i + 1, Widen(items[i].caption).c_str());
  }
  POINT pointer{};
  GetCursorPos(&pointer);
  // The menu closes on a click elsewhere only if our window is in the foreground.
  SetForegroundWindow(host_.MainWindow());
  // Its items are no commands: the window must not set their states.
  const int chosen =
      TrackPopupMenu(popClips.Get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, pointer.x,
                     pointer.y, 0, host_.MainWindow(), nullptr);
  PostMessageW(host_.MainWindow(), WM_NULL, 0, 0);
  if (chosen > 0) PutClipOnClipboard(items[static_cast<std::size_t>(chosen) - 1].clipId);
}

void PasteCommands::PasteIntoWindow(const std::string& title) {
  HWND target = HandleFromTitle(title);
  if (!target) return;
  HWND previous = GetForegroundWindow();
  POINT caret{};
  if (target != previous) {
    MakeWindowActive(target, caret);
    // Another program takes the foreground in its own time: keys sent
    // before it has would go to the window before it.
    WaitUntilActive(target, [this] { host_.ProcessMessages(); });
  }
  {
    // The PastePicker hotkey may be Ctrl+V itself.
    hotkeys_.UnregisterPastePickerHotKey();
    AtScopeEnd restore([this] { RegisterPastePickerHotKey(); });
    SendKeys(kCtrlV);
  }
  if (target != previous) {
    // The keys are the target's only once its thread has taken them.
    for (int waited = 0; waited < 300; waited += 10) {
      host_.ProcessMessages();
      Sleep(10);
    }
    MakeWindowActive(previous, caret);
  }
}

}  // namespace paste::win
