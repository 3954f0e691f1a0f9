// The commands of printing, saving, merging, export and e-mail (ids
// 1600-1699). Save As, the merges and the export are registered by
// SaveCommands (save_commands.h); the menu items and toolbar buttons of the
// others stay disabled until each registers its entry.
#pragma once

namespace output::win {

enum OutputCommand : int {
  cmdSaveAs = 1600,
  cmdPageSetup,
  cmdPrintPreview,
  cmdPrint,
  cmdPrintSelected,
  cmdMergeToNewClip,
  cmdMergeToFile,
  cmdExportCategoryList,
  cmdSendByEmail,
  cmdToolbarEmail,
};

}  // namespace output::win
