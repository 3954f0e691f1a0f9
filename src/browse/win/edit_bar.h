// EditBar, the clip editor's toolbar: its buttons, their pictures and tips.
#pragma once

#include <windows.h>

#include <string>

#include "app/win/main_menu.h"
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
// Its buttons that carry the main window's commands; they start disabled
// until the main window enables them.
constexpr int tbEVFont = app::cmdClipFont;
constexpr int tbEVFullScr = app::cmdFullPaneView;
constexpr int tbReformat = app::cmdReformatClip;
constexpr int tbSpellCheck = app::cmdSpellCheck;

// Creates the bar with all its buttons, LeftAlign down. The pictures that
// are not among the standard images are drawn into `glyphs`, which must
// live as long as the bar.
HWND CreateEditBar(HWND parent, int id, ui::UniqueBitmap& glyphs);

// The tooltip of a button; empty for an id the bar does not have.
std::string EditBarTip(int id);

}  // namespace browse::win
