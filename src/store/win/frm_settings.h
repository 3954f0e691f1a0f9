// The Options dialog: four pages (General, Appearance, Internet, Advanced)
// over the settings, the purge options of the default category and of
// Trash, the splash switch and the data folder.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "store/options.h"
#include "store/settings.h"

namespace store::win {

// What the dialog starts from and, on OK, what the user confirmed.
struct OptionsState {
  Settings settings;
  PurgeOption defaultPurge;
  PurgeOption trashPurge;
  bool splash = true;       // registry "SplashScreen4" is not "N"
  std::string dataFolder;   // the folder of the clip store
  bool browserAvailable = false;
  std::function<void(HWND owner)> spellOptions;  // empty: no spell checker to set up
};

// Whether a font of this name is installed for the screen.
bool ScreenFontInstalled(const std::string& face);

class TfrmSettings {
 public:
  // Control ids, named after the controls they are.
  enum Control : WORD {
    tabPages = 100,
    // General
    chkStartMin, chkWinStart, chkCloseButton, chkBackup, txtNumBaks, udNumBaks, txtNumClips,
    udNumClips, chkPastePicker, hkPastePicker, chkShowTrash, rbDblClickProperties,
    rbDblClickCopy, chkWavFile, txtWavFile, btnWavBrowse, chkIgnoreHDROPS, chkLiveSpelling,
    btnSpellOptions, chkAltUpDown,
    // Appearance
    cboCommentsFont, txtSizeCommentsFont, cboClipFont, txtSizeClipFont, cboListFont,
    txtSizeListFont, cboCatFont, txtSizeCatFont, chkEnableURLs, cboColors, chkAutoExpand,
    chkExpandOnStart, rbImageScroll, rbImageScale, rbImageStretch, chkSplash,
    // Internet
    rbLaunchExternal, rbLaunchInternal, chkAltIE, txtAltIE, txtEmail, txtSMTP, txtSMTPUser,
    txtSMTPPass, btnDelWeb, btnDelEmail,
    // Advanced
    chkIgnoreText, txtTextSize, chkIgnoreImage, txtImageSize, chkDelDef, txtDefDays,
    chkDelTrash, txtTrashDays, txtDataLoc, DataBrowseBtn,
    firstLabel = 300,  // the labels and group boxes follow
  };

  static constexpr const char* kPageNames[] = {"General", "Appearance", "Internet", "Advanced"};

  // Shows the dialog modally over the main window. True on OK, with `state`
  // holding what was confirmed; on Cancel `state` is left as it was.
  static bool Execute(HWND mainWindow, OptionsState& state);
};

}  // namespace store::win
