#include "capture/win/capture_commands.h"

#include "capture/win/capture.h"
#include "ui/command_table.h"

namespace capture::win {

void RegisterCaptureCommands(ui::CommandTable& commands, Capture& capture) {
  auto captureOn = [&capture] { return capture.CaptureOn(); };
  auto switchCapture = [&capture] { capture.mnuCapOnClick(); };
  commands.Add({cmdCaptureOn, switchCapture, nullptr, captureOn});
  commands.Add({cmdTrayCaptureOn, switchCapture, nullptr, captureOn});
  commands.Add({cmdAppendClips, [&capture] { capture.SetAppendOn(!capture.AppendOn()); }, nullptr,
                [&capture] { return capture.AppendOn(); }});
  commands.Add({cmdReconnectChain, [&capture] { capture.ReconnecttoClipboardChain1Click(); }});
}

}  // namespace capture::win
