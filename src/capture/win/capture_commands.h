// Capture's commands (ids 1500-1599): Capture On (in the Tools and the tray
// menu), Append Clips, the reconnect to the clipboard chain, and the screen
// captures (in the Tools and the tray menu).
#pragma once

namespace ui { class CommandTable; }

namespace capture::win {

class Capture;
class ScreenCapture;

enum CaptureCommand : int {
  cmdCaptureOn = 1500,
  cmdTrayCaptureOn,
  cmdAppendClips,
  cmdReconnectChain,
  cmdCaptureScreen,
  cmdCaptureScreenArea,
  cmdTrayCaptureScreen,
  cmdTrayCaptureScreenArea,
};

void RegisterCaptureCommands(ui::CommandTable& commands, Capture& capture);
// Disabled while a screen capture runs.
void RegisterScreenCaptureCommands(ui::CommandTable& commands, ScreenCapture& screen);

}  // namespace capture::win
