#include "app/win/main_menu.h"

#include "app/win/app_commands.h"
#include "browse/win/clip_list_commands.h"
#include "browse/win/clip_search_commands.h"
#include "browse/win/clip_viewer_commands.h"
#include "capture/win/capture_commands.h"
#include "categories/win/category_commands.h"
#include "output/win/output_commands.h"
#include "paste/win/paste_commands.h"
#include "rules/win/rules_commands.h"
#include "store/win/options_commands.h"

namespace app {

using namespace browse::win;
using namespace capture::win;
using namespace categories::win;
using namespace output::win;
using namespace paste::win;
using namespace rules::win;
using namespace store::win;
using ui::MenuItem;
using ui::Separator;

namespace {
// The shortcuts on the selected clips or categories: they act while the
// clip list or the category tree has the focus, and their keys edit in a
// text box.
constexpr ui::ShortcutScope kSelection = ui::ShortcutScope::Selection;
}  // namespace

std::vector<MenuItem> MainMenuItems() {
  return {
      {0, "&File", "", {
          {cmdNew, "&New (Manual Entry)", "Ctrl+N", {}},
          {cmdSave, "&Save", "", {}},
          {cmdSaveAs, "Save &As ...", "", {}},
          Separator(),
          {cmdPageSetup, "Page Set&up ...", "", {}},
          {cmdPrintPreview, "Print Pre&view ...", "", {}},
          {cmdPrint, "&Print ...", "Ctrl+P", {}},
          {cmdPrintSelected, "P&rint Selected Clips", "", {}},
          Separator(),
          {0, "&Merge Clips", "", {
              {cmdMergeToNewClip, "To New &Clip", "", {}},
              {cmdMergeToFile, "To &File", "", {}},
          }},
          {cmdExportCategoryList, "&Export Category List", "", {}},
          {cmdBackupDatabase, "&Backup Database", "", {}},
          {cmdSendByEmail, "Send Clip by Emai&l...", "", {}},
          Separator(),
          {cmdHide, "&Hide Stashling", "", {}},
          {cmdExit, "E&xit", "", {}},
      }},
      {0, "&Edit", "", {
          {cmdUndo, "&Undo", "Ctrl+Z", {}},
          Separator(),
          {cmdCut, "Cu&t", "", {}},
          {cmdCopy, "&Copy", "Ctrl+C", {}, kSelection},
          {cmdPaste, "&Paste", "Ctrl+V", {}},
          {cmdDelete, "&Delete", "Shift+Del", {}, kSelection},
          {cmdSelectAll, "Se&lect All", "Ctrl+A", {}, kSelection},
          Separator(),
          {0, "&Find", "", {
              {cmdSearchClips, "&Search Clips...", "Ctrl+Shift+F", {}},
              {cmdFilterClips, "F&ilter Clips", "Ctrl+E", {}},
              {cmdFindInClip, "Find Within Clip...", "Ctrl+F", {}},
              {cmdReplaceInClip, "Replace Within Clip...", "Ctrl+R", {}},
          }},
          {cmdClipFont, "Clip F&ont...", "", {}},
      }},
      {0, "&View", "", {
          {cmdRefresh, "&Refresh", "F5", {}},
          {cmdHotKeyItemsOnly, "&HotKey Items Only", "", {}},
          Separator(),
          {cmdToggleClipComments, "&Toggle Clip/Comments", "Ctrl+T", {}},
          {cmdFullPaneView, "&Full Pane View", "F11", {}},
      }},
      {0, "&Categories", "", {
          {cmdSetAsDefault, "&Set as Default", "", {}},
          Separator(),
          {cmdNewCategory, "New &Category", "Ctrl+Ins", {}, kSelection},
          {cmdRenameCategory, "&Rename Category", "", {}},
          {cmdDeleteCategory, "&Delete Category", "Ctrl+Del", {}, kSelection},
          Separator(),
          {cmdCategoryProperties, "Category &Properties", "", {}},
      }},
      {0, "&Tools", "", {
          {cmdItemProperties, "&Item Properties", "", {}},
          {cmdFiltersRules, "&Filters / Rules", "", {}},
          {cmdEmptyTrash, "&Empty Trash", "", {}},
          Separator(),
          {cmdLaunchURL, "&Launch URL", "Ctrl+L", {}},
          {cmdViewAsHTML, "View as &HTML", "", {}},
          Separator(),
          {cmdReformatClip, "Reforma&t Clip", "", {}},
          {0, "Change Ca&se...", "", {
              {cmdUpperCase, "&Upper Case", "", {}},
              {cmdLowerCase, "&Lower Case", "", {}},
              {cmdMixedCase, "&Mixed Case", "", {}},
              {cmdToggleCase, "&Toggle Case", "", {}},
          }},
          {cmdSpellCheck, "S&pell Check Clip", "", {}},
          {cmdFilterSelected, "Filte&r Selected Clips", "", {}},
          Separator(),
          {cmdCaptureOn, "Capture O&n", "", {}},
          {cmdRulesEnabled, "Rules Ena&bled", "", {}},
          {cmdDirectPasteOn, "&DirectPaste On", "", {}},
          {cmdAppendClips, "&Append Clips", "", {}},
          {cmdLaunchURLOnSelect, "Launch &URL on Select", "", {}},
          Separator(),
          {cmdCaptureScreen, "Capture Screen", "Shift+F12", {}},
          {cmdCaptureScreenArea, "Capture Screen Area", "Ctrl+Shift+F12", {}},
          Separator(),
          {cmdOptions, "&Options ...", "", {}},
      }},
      {0, "&Help", "", {
          {cmdContents, "&Contents", "", {}},
          {cmdAbout, "&About Stashling", "", {}},
          Separator(),
          {cmdReconnectChain, "&Reconnect to Clipboard Chain", "", {}},
      }},
  };
}

// The tray entries carry ids of their own, such as cmdTrayCaptureOn where the main menu has
// cmdCaptureOn. A call that takes a command id must therefore be given the tray's id to mean the
// tray's entry.
std::vector<MenuItem> TrayMenuItems() {
  // This list is flat, and its captions have neither ampersands nor shortcut texts.
  return {
      {cmdTrayShow, "Show Stashling", "", {}},
      {cmdTrayCaptureOn, "Capture On", "", {}},
      {cmdTrayDirectPaste, "DirectPaste On", "", {}},
      {cmdTrayOptions, "Options ...", "", {}},
      {cmdTraySetDefaultCategory, "Set Default Category", "", {}},
      Separator(),
      {cmdTrayCaptureScreen, "Capture Screen", "", {}},
      {cmdTrayCaptureScreenArea, "Capture Screen Area", "", {}},
      Separator(),
      {cmdTrayExit, "Exit Stashling", "", {}},
      Separator(),
      {cmdTrayMoveLastClip, "Move Last Clip ...", "", {}},
      {cmdTrayCopyClip, "Copy Clip ...", "", {}},
  };
}

// These are the same five ids as in the main menu's Categories menu, but the list is written out
// separately. A command that belongs in both places has to be added to both.
std::vector<MenuItem> CatPopItems() {
  // The shortcut texts stay empty here, although the main menu names Ctrl+Ins and Ctrl+Del for two
  // of these commands.
  return {
      {cmdSetAsDefault, "&Set as Default", "", {}},
      {cmdNewCategory, "New &Category", "", {}},
      {cmdRenameCategory, "&Rename Category", "", {}},
      {cmdDeleteCategory, "&Delete Category", "", {}},
      Separator(),
      {cmdCategoryProperties, "Category &Properties", "", {}},
  };
}

// Every id here also occurs in the main menu, under File, Edit or Tools. The captions differ, for
// example "Print" here and "P&rint Selected Clips" there for cmdPrintSelected, so an entry has to
// be recognised by its id and not by its caption.
std::vector<MenuItem> DetPopItems() {
  // The two merge commands stand directly in this list instead of in a submenu, which is why their
  // captions repeat the word Merge.
  return {
      {cmdCopy, "&Copy Clip", "", {}},
      {cmdDelete, "&Delete Clip", "", {}},
      {cmdItemProperties, "&Item Properties", "", {}},
      Separator(),
      {cmdPrintSelected, "Print", "", {}},
      {cmdSaveAs, "Save As", "", {}},
      {cmdMergeToNewClip, "&Merge to Clip", "", {}},
      {cmdMergeToFile, "Merge to &File", "", {}},
      {cmdSendByEmail, "Send Clip by &Email", "", {}},
      Separator(),
      {cmdSelectAll, "Se&lect All", "", {}},
  };
}

// Copy and Undo have ids of their own here, separate from cmdCopy and cmdUndo in the main menu,
// while Paste, Reformat and the case commands share the main menu's ids. Keep that split when
// adding entries: a shared id also shares its enabled and checked state.
std::vector<MenuItem> ViewerPopItems() {
  // Ctrl+C stands beside cmdViewerCopy here and beside cmdCopy in the main menu, so the same key
  // text belongs to two ids. cmdWordWrap occurs in no other menu of this file.
  return {
      {cmdViewerCopy, "&Copy", "Ctrl+C", {}},
      {cmdPaste, "&Paste", "", {}},
      {cmdViewerUndo, "&Undo", "", {}},
      Separator(),
      {cmdReformatClip, "&Reformat", "", {}},
      {0, "Change Ca&se...", "", {
          {cmdUpperCase, "&Upper Case", "", {}},
          {cmdLowerCase, "&Lower Case", "", {}},
          {cmdMixedCase, "&Mixed Case", "", {}},
          {cmdToggleCase, "&Toggle Case", "", {}},
      }},
      {cmdWordWrap, "&Word Wrap", "", {}},
      Separator(),
      {cmdSaveAs, "Save &As...", "", {}},
      {cmdViewAsHTML, "View as &HTML", "", {}},
  };
}

}  // namespace app
