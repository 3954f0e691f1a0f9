// Capture's switches as commands (ids 1500-1599): Capture On (in the Tools
// and the tray menu), Append Clips and the reconnect to the clipboard chain.
#pragma once

namespace ui { class CommandTable; }

namespace capture::win {

class Capture;

enum CaptureCommand : int {
  cmdCaptureOn = 1500,
  cmdTrayCaptureOn,
  cmdAppendClips,
  cmdReconnectChain,
  // Not built yet.
  cmdCaptureScreen,
  cmdCaptureScreenArea,
  cmdTrayCaptureScreen,
  cmdTrayCaptureScreenArea,
};

void RegisterCaptureCommands(ui::CommandTable& commands, Capture& capture);

}  // namespace capture::win
