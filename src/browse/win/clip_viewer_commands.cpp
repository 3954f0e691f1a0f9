/*
 * Fills a command table with the viewer's commands. Each entry holds an id, the action to run, an
 * optional test for whether the command applies and an optional test for whether it is switched
 * on. The actions hold references to the viewer, its text tools or its spell checker, so these
 * must live as long as the table can call them.
 */
#include "browse/win/clip_viewer_commands.h"

#include <utility>

#include "browse/win/clip_viewer.h"
#include "browse/win/spell_check.h"
#include "browse/win/text_tools.h"
#include "ui/command_table.h"

namespace browse::win {

void RegisterViewerCommands(ui::CommandTable& commands, ClipViewer& viewer) {
  // Copied into several entries but asks the viewer anew at each call, so the answer follows the
  // clip being shown.
  auto textTools = [&viewer] { return viewer.TextToolsApply(); };
  commands.Add({cmdUndo, [&viewer] { viewer.mnuUndoClick(); }});
  commands.Add({cmdViewerUndo, [&viewer] { viewer.Undo1Click(); }, textTools});
  commands.Add({cmdPaste, [&viewer] { viewer.PasteIntoVisible(); }, textTools});
  commands.Add({cmdClipFont, [&viewer] { viewer.mnuFontClick(); },
                [&viewer] { return viewer.EditorVisible(); }});
  // The nullptr fills the place of the applies test, so that WordWrap() lands in the place of the
  // switched-on test.
  commands.Add({cmdWordWrap, [&viewer] { viewer.mnuWordWrapClick(); }, nullptr,
                [&viewer] { return viewer.WordWrap(); }});
  commands.Add({cmdToggleClipComments, [&viewer] { viewer.ToggleClipComments1Click(); }});
  commands.Add({cmdFullPaneView, [&viewer] { viewer.FullPaneView1Click(); }, nullptr,
                [&viewer] { return viewer.FullPane(); }});

  TextTools& tools = viewer.Tools();
  commands.Add({cmdReformatClip, [&tools] { tools.Reformat(); }, textTools});
  const std::pair<int, text::CaseChange> cases[] = {{cmdUpperCase, text::CaseChange::Upper},
                                                    {cmdLowerCase, text::CaseChange::Lower},
                                                    {cmdMixedCase, text::CaseChange::Mixed},
                                                    {cmdToggleCase, text::CaseChange::Toggle}};
  // The value is copied into the action because the cases array is gone once this function
  // returns.
  for (const auto& [id, change] : cases)
    commands.Add({id, [&tools, change = change] { tools.ChangeCase(change); }, textTools});
  commands.Add({cmdFindInClip, [&tools] { tools.mnuFindInClipClick(); }, textTools});
  commands.Add({cmdReplaceInClip, [&tools] { tools.mnuReplaceClick(); }, textTools});

  SpellCheck& spelling = viewer.Spelling();
  // Needs both a text clip and an available spell checker.
  commands.Add({cmdSpellCheck, [&spelling] { spelling.tbSpellClick(); },
                [&viewer, &spelling] { return viewer.TextToolsApply() && spelling.Available(); }});
}

}  // namespace browse::win
