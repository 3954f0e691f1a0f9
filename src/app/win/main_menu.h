// Command ids and the tables of the main menu and the tray menu.
#pragma once

#include <vector>

#include "ui/menu.h"

namespace app {

// One id per command; menu items and toolbar buttons that do the same thing
// share it.
enum Cmd : int {
  // File
  cmdNew = 1000, cmdSave, cmdSaveAs, cmdPageSetup, cmdPrintPreview, cmdPrint,
  cmdPrintSelected, cmdMergeToNewClip, cmdMergeToFile, cmdExportCategoryList,
  cmdBackupDatabase, cmdSendByEmail, cmdHide, cmdExit,
  // Edit
  cmdUndo, cmdCut, cmdCopy, cmdPaste, cmdDelete, cmdSelectAll, cmdSearchClips,
  cmdFindInClip, cmdReplaceInClip, cmdClipFont,
  // View
  cmdRefresh, cmdHotKeyItemsOnly, cmdToggleClipComments, cmdFullPaneView,
  // Categories
  cmdSetAsDefault, cmdNewCategory, cmdRenameCategory, cmdDeleteCategory, cmdCategoryProperties,
  // Tools
  cmdItemProperties, cmdFiltersRules, cmdEmptyTrash, cmdLaunchURL, cmdViewAsHTML,
  cmdReformatClip, cmdUpperCase, cmdLowerCase, cmdMixedCase, cmdToggleCase, cmdSpellCheck,
  cmdFilterSelected, cmdCaptureOn, cmdRulesEnabled, cmdDirectPasteOn, cmdAppendClips,
  cmdLaunchURLOnSelect, cmdCaptureScreen, cmdCaptureScreenArea, cmdOptions,
  // Help
  cmdContents, cmdAbout, cmdReconnectChain,
  // Tray menu
  cmdTrayShow, cmdTrayCaptureOn, cmdTrayDirectPaste, cmdTrayOptions, cmdTraySetDefaultCategory,
  cmdTrayCaptureScreen, cmdTrayCaptureScreenArea, cmdTrayExit, cmdTrayMoveLastClip,
  cmdTrayCopyClip,
  // Toolbar-only buttons
  cmdToolbarEmail,
  // The viewer's pop-up menu; its other items share the ids of the main menu.
  cmdViewerCopy, cmdViewerUndo, cmdWordWrap,
};

std::vector<ui::MenuItem> MainMenuItems();
std::vector<ui::MenuItem> TrayMenuItems();
// The context menus of the category tree (CatPop) and the clip list (DetPop).
std::vector<ui::MenuItem> CatPopItems();
std::vector<ui::MenuItem> DetPopItems();
// The context menu of the clip editor and the picture (ViewerPop).
std::vector<ui::MenuItem> ViewerPopItems();

// Commands that work in this build; every other menu item stays disabled.
const std::vector<int>& WorkingCommands();

}  // namespace app
