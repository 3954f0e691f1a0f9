// The commands of printing, saving, merging, export and e-mail (ids
// 1600-1699). None is built yet: their menu items and toolbar buttons stay
// disabled until each registers its entry.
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
