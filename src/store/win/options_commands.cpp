#include "store/win/options_commands.h"

#include "platform/win/registry.h"
#include "platform/win/run_at_start.h"
#include "store/options.h"
#include "store/win/data_protector.h"
#include "store/win/frm_settings.h"
#include "ui/command_table.h"
#include "ui/dialogs.h"
#include "ui/wait_cursor.h"

namespace store::win {

std::string PastePickerTakenMessage(const std::string& shortcutText) {
  return "The PastePicker hotkey " + shortcutText +
         " could not be registered: another program or hotkey already uses it.";
}

OptionsCommands::OptionsCommands(OptionsHost& host, ui::CommandTable& commands, Database& db,
                                 const Settings& settings)
    : host_(host), db_(db), settings_(settings) {
  commands.Add({cmdOptions, [this] { Options2Click(); }});
  commands.Add({cmdTrayOptions, [this] { Options1Click(); }});
}

void OptionsCommands::Options1Click() {
  if (!open_) Options2Click();
}

void OptionsCommands::Options2Click() {
  if (open_) return;
  const CategoryPurge defaultCategory{host_.DefaultCategoryId(),
                                      ReadPurgeOpts(db_, host_.DefaultCategoryId())};
  const CategoryPurge trash{host_.TrashId(), ReadPurgeOpts(db_, host_.TrashId())};
  platform::win::WinSettingsRegistry registry;
  OptionsState state;
  state.settings = settings_;
  state.defaultPurge = defaultCategory.option;
  state.trashPurge = trash.option;
  state.splash = registry.ReadString("SplashScreen4").value_or("") != "N";
  state.dataFolder = host_.DataFolder();
  state.browserAvailable = host_.BrowserAvailable();
  state.spellOptions = host_.SpellOptions();

  host_.ReleasePastePickerHotKey();
  open_ = true;
  bool confirmed = false;
  try {
    confirmed = TfrmSettings::Execute(host_.MainWindow(), state);
    open_ = false;
    ui::WaitCursor wait;
    if (confirmed) {
      DataProtector protector;
      SaveOptions(db_, protector, settings_, state.settings,
                  {defaultCategory.categoryId, state.defaultPurge},
                  {trash.categoryId, state.trashPurge});
      // Registry values are outside the store's change; their failures are ignored.
      platform::win::SetRunAtStart(state.settings.winStart, platform::win::ProgramPath());
      registry.WriteString("SplashScreen4", state.splash ? "Y" : "N");
    } else {
      // Written back as read, in their five-digit form.
      Savepoint change(db_);
      WritePurgeOpts(db_, defaultCategory.categoryId, defaultCategory.option);
      WritePurgeOpts(db_, trash.categoryId, trash.option);
      change.Commit();
    }
  } catch (...) {
    open_ = false;
    host_.ReloadSettings();  // the PastePicker hotkey comes back whatever failed
    throw;
  }
  if (confirmed && state.dataFolder != host_.DataFolder()) host_.MoveDataFolder(state.dataFolder);
  host_.ReloadSettings();
  // The value stays stored; the user learns why the key does nothing.
  if (confirmed && settings_.pastePicker && !host_.PastePickerHotKeyRegistered())
    ui::ShowMessage(host_.MainWindow(), PastePickerTakenMessage(settings_.ppickerHK), "Options",
                    MB_OK | MB_ICONWARNING);
}

}  // namespace store::win
