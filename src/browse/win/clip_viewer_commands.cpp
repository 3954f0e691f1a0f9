#include "browse/win/clip_viewer_commands.h"

#include "browse/win/clip_viewer.h"
#include "ui/command_table.h"

namespace browse::win {

void RegisterViewerCommands(ui::CommandTable& commands, ClipViewer& viewer) {
  auto textTools = [&viewer] { return viewer.TextToolsApply(); };
  commands.Add({cmdUndo, [&viewer] { viewer.mnuUndoClick(); }});
  commands.Add({cmdViewerUndo, [&viewer] { viewer.Undo1Click(); }, textTools});
  commands.Add({cmdPaste, [&viewer] { viewer.PasteIntoVisible(); }, textTools});
  commands.Add({cmdClipFont, [&viewer] { viewer.mnuFontClick(); },
                [&viewer] { return viewer.EditorVisible(); }});
  commands.Add({cmdWordWrap, [&viewer] { viewer.mnuWordWrapClick(); }, nullptr,
                [&viewer] { return viewer.WordWrap(); }});
  commands.Add({cmdToggleClipComments, [&viewer] { viewer.ToggleClipComments1Click(); }});
  commands.Add({cmdFullPaneView, [&viewer] { viewer.FullPaneView1Click(); }, nullptr,
                [&viewer] { return viewer.FullPane(); }});
}

}  // namespace browse::win
