// Putting clips back: the clipboard writes of the Copy, Cut and Paste
// commands, DirectPaste into the window the user last worked in, and what
// the program's system-wide hotkeys do.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "app/win/main_services.h"
#include "paste/win/clip_hotkeys.h"
#include "paste/win/hotkey_gate.h"
#include "paste/win/send_keys.h"

namespace browse { class ClipListView; }
namespace browse::win { class ClipListCommands; class ClipViewer; }

namespace paste::win {

class PasteCommands {
 public:
  // processMessages runs one pass of the program's message loop; the key
  // sender calls it after every key.
  PasteCommands(app::MainServices& main, browse::ClipListView& list,
                browse::win::ClipListCommands& listCommands, browse::win::ClipViewer& viewer,
                bool& skipNextCapture, std::function<void()> processMessages);

  // Writes the clip to the clipboard in the form it was captured in and,
  // with DirectPaste on, pastes it into PasteTargetWindow.
  void PutClipOnClipboard(std::int64_t clipId);

  // Brings the window to the foreground. caret receives the caret position
  // of the window that had the focus (screen coordinates) when it can be read.
  void MakeWindowActive(HWND window, POINT& caret);

  // Timer1: remembers the window of another program in the foreground.
  void TrackPasteTarget();

  // The DirectPaste switch, from the Tools or the tray menu.
  void mnuDirectPasteClick();
  // Settings load: the stored switch ("1" on, anything else off).
  void ApplyDirectPasteSetting();

  // Edit Copy and Cut, the viewer's Copy, Edit and viewer Paste.
  void mnuCopyClick();
  void mnuCutClick();
  void vpCopyClick();
  void mnuPasteClick();

  // Hotkeys: registered at start and released at close; WM_HOTKEY comes to
  // the main window. A press while a paste sends keys or a menu is open is
  // refused with a beep (HotkeyGate).
  void RegisterHotKeysAtStart();
  void RegisterClipHotKeys();
  void RegisterPastePickerHotKey();
  void ReleaseHotKeys();
  void OnHotKey(int hotkeyId);

 private:
  void SendKeys(const std::wstring& codes) { SendKeys1.SendText(codes); }
  void DirectPaste();
  void CopyNeighbour(bool previous);
  void ClipHotKeyPressed(const MyHotKeyInfo& entry);

  app::MainServices& main_;
  browse::ClipListView& list_;
  browse::win::ClipListCommands& listCommands_;
  browse::win::ClipViewer& viewer_;
  bool& SkipNextCapture;
  std::function<void()> processMessages_;
  TSendKeys SendKeys1;
  ClipHotkeys hotkeys_;
  HotkeyGate gate_;
  HWND PasteTargetWindow_ = nullptr;
};

}  // namespace paste::win
