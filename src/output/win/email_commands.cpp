/*
 * Ties two command ids to one action, opening the send dialog for the selected clip. The click
 * handler checks the settings, gathers the account values and passes a callback, so ShownClip
 * builds the attachment only when the dialog asks for it. The registered commands capture `this`,
 * so this object and everything it refers to must outlive them.
 */
#include "output/win/email_commands.h"

#include "output/email.h"
#include "output/win/output_commands.h"
#include "store/clip_kind.h"
#include "store/clip_repository.h"
#include "ui/command_table.h"
#include "ui/dialogs.h"
#include "ui/rich_edit.h"

namespace output::win {

EmailCommands::EmailCommands(EmailHost& host, ui::CommandTable& commands, store::Database& db,
                             const store::Settings& settings, browse::win::ClipViewer& viewer)
    : host_(host), db_(db), settings_(settings), viewer_(viewer) {
  const auto selected = [this] { return host_.SelectedRow().has_value(); };
  commands.Add({cmdSendByEmail, [this] { mnuSMTPClick(); }, selected});
  commands.Add({cmdToolbarEmail, [this] { mnuSMTPClick(); }, selected});
}

void EmailCommands::mnuSMTPClick() {
  if (settings_.email.empty() || settings_.smtpServer.empty()) {
    ui::ShowMessage(host_.MainWindow(),
                    "You need to set your email address and SMTP server in Settings \n"
                    "before you can send email.  Select Tools/Options and then Internet.",
                    "Stashling", MB_OK | MB_ICONINFORMATION);
    return;
  }
  const SmtpAccount account{settings_.email, settings_.smtpServer, settings_.smtpUser,
                            settings_.smtpPass.clear};
  // Execute returns only after the dialog has closed, so the local account and the captured `this`
  // stay valid throughout.
  TfrmSMTP::Execute(host_.MainWindow(), host_.DataFolder(), account,
                    [this] { return ShownClip(); });
}

EmailAttachment EmailCommands::ShownClip() {
  EmailAttachment attachment;
  const std::optional<browse::win::ViewerRow> row = host_.SelectedRow();
  const std::string type = row ? row->type : "";
  attachment.fileName = AttachmentFileName(type);
  attachment.contentType = AttachmentContentType(type);
  if (row && store::IsImageType(type)) {
    // A picture comes from the database by id, but text comes from the editor and so is whatever
    // the viewer holds at that moment. Without a selection the type is empty and the text branch
    // applies.
    attachment.bytes = store::ReadPayload(db_, row->id);
  } else {
    attachment.bytes = ui::SaveRtf(viewer_.EditView());
  }
  return attachment;
}

}  // namespace output::win
