// The viewer's commands (ids 1200-1299): undo, paste into the editor, the
// clip font, word wrap, the Clip/Comments toggle, full pane view, the
// text tools and spell checking.
#pragma once

namespace ui { class CommandTable; }

namespace browse::win {

class ClipViewer;

enum ViewerCommand : int {
  cmdUndo = 1200,
  cmdViewerUndo,
  cmdPaste,
  cmdClipFont,
  cmdWordWrap,
  cmdToggleClipComments,
  cmdFullPaneView,
  cmdFindInClip,
  cmdReplaceInClip,
  cmdViewAsHTML,  // registered by the web page (web_pane.h)
  cmdReformatClip,
  cmdUpperCase,
  cmdLowerCase,
  cmdMixedCase,
  cmdToggleCase,
  cmdSpellCheck,
};

void RegisterViewerCommands(ui::CommandTable& commands, ClipViewer& viewer);

}  // namespace browse::win
