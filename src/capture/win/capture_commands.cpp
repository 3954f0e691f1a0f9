/*
 * Binds menu command ids to calls on the capture and screen capture objects. Each handler and
 * state test is a lambda holding a reference, so both objects must outlive every call the command
 * table makes through them. State is read from the object when a test runs, and no copy of it is
 * kept here.
 */
#include "capture/win/capture_commands.h"

#include "capture/win/capture.h"
#include "capture/win/screen_capture.h"
#include "ui/command_table.h"

namespace capture::win {

void RegisterCaptureCommands(ui::CommandTable& commands, Capture& capture) {
  auto captureOn = [&capture] { return capture.CaptureOn(); };
  auto switchCapture = [&capture] { capture.mnuCapOnClick(); };
  // Both ids share one handler and one state test, so the two menu entries cannot disagree.
  commands.Add({cmdCaptureOn, switchCapture, nullptr, captureOn});
  commands.Add({cmdTrayCaptureOn, switchCapture, nullptr, captureOn});
  commands.Add({cmdAppendClips, [&capture] { capture.SetAppendOn(!capture.AppendOn()); }, nullptr,
                [&capture] { return capture.AppendOn(); }});
  commands.Add({cmdReconnectChain, [&capture] { capture.ReconnecttoClipboardChain1Click(); }});
}

void RegisterScreenCaptureCommands(ui::CommandTable& commands, ScreenCapture& screen) {
  auto idle = [&screen] { return !screen.Busy(); };
  auto whole = [&screen] { screen.CaptureScreen1Click(); };
  auto area = [&screen] { screen.CaptureScreenArea1Click(); };
  commands.Add({cmdCaptureScreen, whole, idle});
  commands.Add({cmdTrayCaptureScreen, whole, idle});
  commands.Add({cmdCaptureScreenArea, area, idle});
  commands.Add({cmdTrayCaptureScreenArea, area, idle});
}

}  // namespace capture::win
