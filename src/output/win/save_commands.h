// Save As, Merge Clips (to a new clip or to a file) and Export Category
// List: the save dialog sd1 asks for the file name, the chosen name's
// extension picks the format (output/save_files.h, output/list_export.h),
// and a file is written whole or not at all.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "output/list_export.h"
#include "store/database.h"
#include "store/settings.h"
#include "ui/window.h"

namespace ui { class CommandTable; }
namespace browse::win { class ClipListCommands; class ClipViewer; }
namespace capture::win { class Capture; }

namespace output::win {

// The steps the commands are made of, each asking for the file name
// through the dialog seam and telling the user what went wrong.

// Writes the bytes to the file through a temporary file beside it, so that
// a failed write leaves nothing under the name; on failure tells the user
// "Cannot create file <path>" and returns false.
bool WriteSavedFile(HWND owner, const std::string& path, std::string_view bytes);

// A picture clip under a chosen name: `payload` is the stored BMP file or
// EMF stream, `shownBitmap` gives the picture as the viewer shows it.
void SavePictureAs(HWND owner, const store::Bytes& payload, bool metafile,
                   const std::function<ui::UniqueBitmap()>& shownBitmap);
// The editor's content: RTF under ".rtf", plain text under another name.
void SaveTextAs(HWND owner, const std::function<std::string()>& rtf,
                const std::function<std::string()>& plainText);
// Merged text to a chosen file, RTF in the font or plain text.
void SaveMergedText(HWND owner, const std::string& merged, const store::Settings& settings);
// The list to a chosen file in the format its extension names.
void ExportList(HWND owner, const ExportTable& table);

// The list as it is shown, for the export.
ExportTable ListTable(const browse::win::ClipListCommands& list);

class SaveCommands {
 public:
  // Registers cmdSaveAs, cmdMergeToNewClip, cmdMergeToFile and
  // cmdExportCategoryList.
  SaveCommands(HWND mainWindow, ui::CommandTable& commands, store::Database& db,
               const store::Settings& settings, browse::win::ClipListCommands& list,
               browse::win::ClipViewer& viewer, capture::win::Capture& capture);

  void SaveAs1Click();
  void ToNewClip1Click();
  void ToFile1Click();
  void ExportCategoryList1Click();

 private:
  // The text of the selected clips in list order; nullopt without a selection.
  std::optional<std::string> SelectedClipsText();

  HWND mainWindow_;
  store::Database& db_;
  const store::Settings& settings_;
  browse::win::ClipListCommands& list_;
  browse::win::ClipViewer& viewer_;
  capture::win::Capture& capture_;
};

}  // namespace output::win
