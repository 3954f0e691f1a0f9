// EditBar, the clip editor's toolbar: its buttons, their pictures and tips.
#pragma once

#include <windows.h>

#include <string>

#include "browse/win/clip_viewer_commands.h"
#include "ui/window.h"

namespace browse::win {

// The bar's own buttons.
enum EditBarButton : int {
  BoldButton = 300,
  ItalicButton,
  UnderlineButton,
  BulletsButton,
  LeftAlign,
  CentreAlign,
  RightAlign,
  CutButton,
  CopyButton,
  PasteButton,
  UndoButton,
  tbEVSave
};
// Its buttons that carry commands of the command table; they show the
// states of their commands (ClipViewer::ShowBarStates).
constexpr int tbEVFont = cmdClipFont;
constexpr int tbEVFullScr = cmdFullPaneView;
constexpr int tbReformat = cmdReformatClip;
constexpr int tbSpellCheck = cmdSpellCheck;

// Creates the bar with all its buttons, LeftAlign down. The pictures that
// are not among the standard images are drawn into `glyphs`, which must
// live as long as the bar.
HWND CreateEditBar(HWND parent, int id, ui::UniqueBitmap& glyphs);

// The tooltip of a button; empty for an id the bar does not have.
std::string EditBarTip(int id);

}  // namespace browse::win
