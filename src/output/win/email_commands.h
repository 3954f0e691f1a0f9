// "Send Clip by Emai&l...", its list pop-up item and toolbar button: the
// selected clip, as the viewer shows it, sent as an attachment.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "browse/win/clip_viewer.h"
#include "output/win/frm_smtp.h"
#include "store/database.h"
#include "store/settings.h"

namespace ui { class CommandTable; }

namespace output::win {

// What e-mailing needs of the main window around it.
class EmailHost {
 public:
  virtual ~EmailHost() = default;
  virtual HWND MainWindow() const = 0;
  virtual const std::string& DataFolder() const = 0;
  virtual std::optional<browse::win::ViewerRow> SelectedRow() = 0;  // nullopt: none selected
};

class EmailCommands {
 public:
  // Registers cmdSendByEmail and cmdToolbarEmail, enabled while a clip is selected.
  EmailCommands(EmailHost& host, ui::CommandTable& commands, store::Database& db,
                const store::Settings& settings, browse::win::ClipViewer& viewer);

  void mnuSMTPClick();
  // The attachment of the selected clip: a picture in its own format as
  // "clip.bmp", anything else as the editor's rich text in "clip.rtf".
  EmailAttachment ShownClip();

 private:
  EmailHost& host_;
  store::Database& db_;
  const store::Settings& settings_;
  browse::win::ClipViewer& viewer_;
};

}  // namespace output::win
