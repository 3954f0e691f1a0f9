// The viewer's commands (ids 1200-1299): undo, paste into the editor, the
// clip font, word wrap, the Clip/Comments toggle and full pane view.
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
  // The text tools; not built yet.
  cmdFindInClip,
  cmdReplaceInClip,
  cmdViewAsHTML,
  cmdReformatClip,
  cmdUpperCase,
  cmdLowerCase,
  cmdMixedCase,
  cmdToggleCase,
  cmdSpellCheck,
};

void RegisterViewerCommands(ui::CommandTable& commands, ClipViewer& viewer);

}  // namespace browse::win
