// Putting clips back: the clipboard writes of the Copy, Cut and Paste
// commands, DirectPaste into the window the user last worked in, and what
// the program's system-wide hotkeys do.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "paste/win/clip_hotkeys.h"
#include "paste/win/hotkey_gate.h"
#include "paste/win/send_keys.h"
#include "store/database.h"
#include "store/settings.h"

namespace browse { class ClipListView; }
namespace browse::win { class ClipViewer; }
namespace ui { class CommandTable; class StatusPanel; }

namespace paste::win {

// The paste commands (ids 1400-1499).
enum PasteCommand : int {
  cmdCopy = 1400,
  cmdCut,
  cmdViewerCopy,
  cmdDirectPasteOn,
  cmdTrayDirectPaste,
  cmdTrayCopyClip,
};

// What pasting needs of the main window.
class PasteHost {
 public:
  virtual ~PasteHost() = default;
  // The application's window: it opens the clipboard and owns our writes.
  virtual HWND MainWindow() const = 0;
  // The hidden rich-text control that carries clip content.
  virtual HWND EditCache() const = 0;
  // One pass of the program's message loop; the key sender runs it after
  // every key.
  virtual void ProcessMessages() = 0;
  // Cut: the selected clips leave the list (to the Trash) once copied.
  virtual void DeleteSelectedClips() = 0;
  // The Trash category's id (0: none).
  virtual std::int64_t TrashId() const = 0;
  // The PastePicker takes the main window off the screen, into the tray.
  virtual void HideMainWindow() = 0;
};

// Whether a copy to the clipboard may go on into a DirectPaste.
enum class DirectPasteUse { Allowed, Never };

class PasteCommands {
 public:
  // `status` is the status bar panel that shows the DirectPaste state.
  PasteCommands(PasteHost& host, ui::CommandTable& commands, store::Database& db,
                const store::Settings& settings, ui::StatusPanel& status,
                browse::ClipListView& list, browse::win::ClipViewer& viewer,
                bool& skipNextCapture);

  // Writes the clip to the clipboard in the form it was captured in and,
  // with DirectPaste on and allowed, pastes it into PasteTargetWindow.
  void PutClipOnClipboard(std::int64_t clipId, DirectPasteUse use = DirectPasteUse::Allowed);

  // A rule's paste: Ctrl+V into the visible window of another program
  // titled exactly so, then the foreground goes back to where it was.
  // Nothing happens when no such window exists.
  void PasteIntoWindow(const std::string& title);

  // Timer1: remembers the window of another program in the foreground.
  void TrackPasteTarget();

  // The DirectPaste switch, from the Tools or the tray menu.
  void mnuDirectPasteClick();
  // Settings load: the stored switch ("1" on, anything else off).
  void ApplyDirectPasteSetting();
  bool DirectPasteOn() const { return directPasteOn_; }
  // The status bar's text: the switch, or the window pasted into.
  std::string StatusText() const;

  // Edit Copy and Cut, the viewer's Copy.
  void mnuCopyClick();
  void mnuCutClick();
  void vpCopyClick();

  // Hotkeys: registered at start and released at close; WM_HOTKEY comes to
  // the main window. A press while a paste sends keys or a menu is open is
  // refused with a beep (HotkeyGate).
  void RegisterHotKeysAtStart();
  // The values whose keys the system refused (ClipHotkeys).
  std::vector<std::string> RegisterClipHotKeys();
  // False when the PastePicker key combination is taken.
  bool RegisterPastePickerHotKey();
  // While the Options dialog is open its hotkey field must get the keys.
  void UnregisterPastePickerHotKey() { hotkeys_.UnregisterPastePickerHotKey(); }
  // Settings load: Alt+Up/Alt+Down registered or released as the switch says.
  void ApplyAltUpDownSetting();
  void ReleaseHotKeys();
  void OnHotKey(int hotkeyId);

  // The PastePicker hotkey: the newest clips at the caret of the application
  // in the foreground; the one chosen is pasted there. Pressed inside the
  // program, it is an ordinary Ctrl+V.
  void PastePicker();
  // Tray "Copy Clip ...": a menu of the "NumClips" newest clips at the
  // pointer; the one chosen is copied (and pasted with DirectPaste on).
  void RecentClips1Click();

 private:
  void RegisterCommands();
  void SendKeys(const std::wstring& codes) { SendKeys1.SendText(codes); }
  void DirectPaste();
  void CopyNeighbour(bool previous);
  void ClipHotKeyPressed(const MyHotKeyInfo& entry);
  void PlacePicker(HWND picker);
  void ShowClipProperties(std::int64_t clipId);
  void ShowStatus();

  PasteHost& host_;
  ui::CommandTable& commands_;
  store::Database& db_;
  const store::Settings& settings_;
  ui::StatusPanel& status_;
  browse::ClipListView& list_;
  browse::win::ClipViewer& viewer_;
  bool& SkipNextCapture;
  TSendKeys SendKeys1;
  ClipHotkeys hotkeys_;
  HotkeyGate gate_;
  bool directPasteOn_ = false;
  HWND PasteTargetWindow_ = nullptr;
  // The target's title, once it became the target after the switch was set.
  std::optional<std::string> targetTitle_;
};

}  // namespace paste::win
