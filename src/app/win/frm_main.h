// The main window: the composition root. It owns the clip store, the
// controls, the settings held in memory and the command table; it creates
// each part of the program with what that part needs and answers the small
// host interfaces the parts own.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "app/layout.h"
#include "app/store_recovery.h"
#include "app/win/help_commands.h"
#include "browse/win/clip_list_commands.h"
#include "browse/win/clip_search_commands.h"
#include "browse/win/clip_viewer.h"
#include "browse/win/search_index_updater.h"
#include "browse/win/web_pane.h"
#include "capture/win/capture.h"
#include "categories/win/category_commands.h"
#include "categories/win/purge_commands.h"
#include "output/win/email_commands.h"
#include "output/win/print_commands.h"
#include "output/win/save_commands.h"
#include "paste/win/paste_commands.h"
#include "rules/win/rule_actions.h"
#include "rules/win/rule_editors.h"
#include "rules/win/rules_commands.h"
#include "store/database.h"
#include "store/settings.h"
#include "store/win/options_commands.h"
#include "ui/command_table.h"
#include "ui/deferred_errors.h"
#include "ui/splitter.h"
#include "ui/status_panel.h"
#include "ui/tray_icon.h"
#include "ui/window.h"

namespace browse { class ClipListView; }
namespace capture::win { class ScreenCapture; }
namespace categories { class CategoryStore; }
namespace categories::win { class CategoryTreeView; }

namespace app {

class TfrmSplash;

struct StartupContext {
  std::string exeFolder;
  std::string commandLine;
  UINT activationMessage = 0;
  TfrmSplash* splash = nullptr;  // null when the splash is off
};

class TfrmMain : public ui::Window,
                 public capture::win::CaptureHost,
                 public browse::win::ClipViewerHost,
                 public browse::win::ClipListHost,
                 public browse::win::SearchHost,
                 public browse::win::WebPaneHost,
                 public categories::win::CategoryHost,
                 public categories::win::PurgeHost,
                 public output::win::PrintHost,
                 public paste::win::PasteHost,
                 public rules::win::RuleEditorHost,
                 public store::win::OptionsHost,
                 public output::win::EmailHost {
 public:
  explicit TfrmMain(const StartupContext& context);
  ~TfrmMain() override;

  // Shows the window (off screen until the layout is applied) so that the
  // show and first-activation steps run.
  void Start();

  // The application-wide message hook, run by the message loop for every
  // queued message before it is dispatched. True when the message was used.
  bool AppMessage(MSG& msg);
  // The hook and the menu shortcuts for a queued message: true when the
  // message was used and must not be dispatched.
  bool PreTranslate(MSG& msg);
  // One pass of the message loop over every pending message.
  void ProcessMessages() override;

  // What several parts ask of the window.
  HWND MainWindow() const override { return Handle(); }
  HWND EditCache() const override { return EditCache_; }
  void FreezePainting(bool frozen) override;
  void ClearViewer() override;

  // CaptureHost.
  store::Database& Store() override { return db_; }
  const store::Settings& Settings() const override { return settings_; }
  bool BrowserShowing() const override { return web_ && web_->Showing(); }
  std::string BrowserPageURL() const override { return web_ ? web_->PageURL() : std::string(); }
  std::int64_t DefaultCategoryId() const override;
  void StopTimer() override;
  void StartTimer() override;
  void ClipStored(std::int64_t clipId, const store::NewClip& clip, bool inserted) override;
  void ClipCaptured(std::int64_t clipId, const store::NewClip& clip, bool inserted,
                    StoredContent* content) override;
  void ClipsWaiting(std::size_t waiting, const std::string& status) override;
  void CopyRefused(const std::string& why) override;
  void ReportError(std::exception_ptr error) override { captureErrors_->Report(std::move(error)); }
  bool RulesEnabled() const override { return rules_->RulesOn(); }
  void PromptForComments(std::int64_t clipId) override { ruleActions_->PromptForComments(clipId); }
  void PasteIntoWindow(const std::string& title) override { ruleActions_->PasteIntoWindow(title); }

  // ClipViewerHost.
  std::optional<browse::win::ViewerRow> SelectedRow() override;
  void ClipWrittenBack(std::int64_t id) override;
  void ShowViewerMenu(POINT screen) override;
  void LaunchURL(const std::string& url) override { web_->LaunchURL(url); }
  void ShowWebBrowser(bool visible) override {
    if (web_) web_->Show(visible);
  }
  void PlaceWebBrowser(const RECT& page) override {
    if (web_) web_->Place(page);
  }
  void RunCommand(int id) override { OnCommand(id); }
  bool CommandEnabled(int id) const override { return commands_.Enabled(id); }
  void CommandStatesChanged() override { commands_.Refresh(); }
  void FullPaneChanged() override;

  // ClipListHost.
  std::optional<std::int64_t> FocusedCategory() const override;
  std::string CategoryName(std::int64_t id) override;
  std::int64_t TrashId() const override;
  std::optional<std::int64_t> UpdateClipDrag(POINT screen,
                                             std::optional<std::int64_t> from) override;
  void EndClipDrag() override;
  void ShowSelectedClip() override;
  void FollowSelection() override;
  void ClipsDeleted() override;
  void CopyClip() override;
  void ShowListMenu(POINT screen) override;
  void ClipNotesChanged(std::int64_t clipId) override { viewer_->NotesChanged(clipId); }
  std::vector<std::string> RegisterClipHotKeys() override { return paste_->RegisterClipHotKeys(); }
  void OpenURL(const std::string& url, bool onSelect) override {
    onSelect ? web_->LaunchURLOnSelect(url) : web_->LaunchURL(url);
  }
  bool BrowserBusy() const override { return web_->Busy(); }

  // WebPaneHost.
  std::string SelectedClipUrl() override;
  void WebBrowserUnavailable() override;

  // SearchHost.
  void SetWindowBusy(bool busy) override;
  void ShowCommentsTab() override { viewer_->SelectCommentsTab(); }
  void CatchUpSearchIndex() override { searchIndex_->StartIfNeeded(); }

  // CategoryHost.
  std::optional<std::int64_t> ListedCategory() const override;
  void CategoryNamesChanged() override;
  void ListCategory(std::optional<std::int64_t> id) override;
  void RefillList() override;
  bool ListShowsFoundClips() const override { return listCommands_->ShowingFoundClips(); }
  void ForgetShownClip() override;
  void ShowFirstClip() override;
  void SaveEdit() override;
  std::optional<std::int64_t> SelectedClipId() const override;
  // CategoryHost and PurgeHost.
  void DeleteInBackground(categories::win::BackgroundDelete job) override;

  // PasteHost.
  void DeleteSelectedClips() override;
  void HideMainWindow() override { HideToTray(); }

  // RuleEditorHost.
  categories::NodeList CategoryTree() override { return categoryCommands_->Tree(); }
  std::optional<std::int64_t> AddCategory(std::int64_t parentId, const std::string& name) override {
    return categoryCommands_->AddCategory(parentId, name);
  }

  // OptionsHost.
  const std::string& DataFolder() const override { return dataFolder_; }
  bool BrowserAvailable() const override { return browserAvailable_; }
  void ReleasePastePickerHotKey() override { paste_->UnregisterPastePickerHotKey(); }
  void MoveDataFolder(const std::string& folder) override;
  void ReloadSettings() override { LoadSettings(); }
  bool PastePickerHotKeyRegistered() const override { return pastePickerRegistered_; }
  std::function<void(HWND owner)> SpellOptions() override;

 protected:
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void OnDestroyed() override;

 private:
  // Lifecycle
  void FormCreate();
  void FormShow();
  void FormActivate();
  void FormResize();
  void FormCloseQuery();
  void FormClose();
  bool WMSysCommand(WPARAM command);
  bool OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void LoadSettings();
  // The store's steps of the start: the file, its tables and the settings;
  // then the purge and the category tree. False, with storeProblem_ set and
  // the store closed, when the store cannot be used.
  bool OpenClipStore();
  bool LoadClipStore();
  void StoreFailed(const store::StoreError& error);
  // The clipboard is watched whatever became of the store: without one,
  // copies wait on disk.
  void StartCapture();
  // The one message about a store that cannot be used, once the window shows,
  // and the way on the user chooses.
  void AskAboutStoreProblem();
  void RestoreLayout();
  // The layout of a start with none stored: the columns sized to what they
  // show, the window to them, on the user's screen.
  app::Layout FirstStartLayout(const app::Layout& designed, int currentTop) const;
  void SaveLayout();
  void RePosition();
  void SetSplashProgress(int percent);
  // Takes the splash off the screen before a message box of the start: the
  // box opens centred as well, and a desktop may keep the splash above it.
  void HideSplash();
  void Close();

  // Commands
  void RegisterCommands();
  void OnCommand(int id);
  void mnuHideClick();
  void HideToTray();
  void mnuExitClick();
  void ShowStashling1Click();
  void systrayDefaultFunction();
  void TrayIcon1MouseDown();
  void BackupDatabase1Click();
  void mnuNewClick();
  void ShowReconnectItem(bool visible);
  void OnTrayMessage(LPARAM mouseMessage);
  void ShowPopup(HMENU menu, POINT screen);

  // Controls
  void WireParts();
  static constexpr int kSplitterSize = 4;
  void CreateControls();
  void CreateToolBar();
  void LayoutControls();
  void ApplyFonts();
  // The toolbar's hints: in its tooltips, and in the status bar while the
  // pointer is on a button. Wine's toolbar sends no hot-item change when the
  // pointer goes from the last button to the bar's empty end, so the status
  // bar follows the pointer itself (nullopt: it left the bar).
  bool OnToolbarNotify(const NMHDR* header);
  void ToolbarPointerAt(std::optional<POINT> client);
  static LRESULT CALLBACK ToolbarProc(HWND bar, UINT msg, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR id, DWORD_PTR self);
  void ShowCommandStates();

  StartupContext context_;
  store::Database db_;
  store::Settings settings_;
  std::string dataFolder_;
  bool storeReady_ = false;      // the tables exist: the store may be written
  std::optional<StoreProblem> storeProblem_;  // why there is no usable store
  bool browserAvailable_ = false;

  // Process-wide state of the window's life.
  bool StartupPending = false;
  bool TrayHidden = false;
  bool terminating_ = false;
  bool closed_ = false;
  bool SkipNextCapture = false;
  int rememberedLeft_ = 0;

  // Pane sizes; the layout settings restore them.
  int treeWidth_ = 105;
  int listHeight_ = 0;

  ui::CommandTable commands_;
  ui::UniqueIcon icon_;
  ui::UniqueIcon smallIcon_;
  HMENU mainMenu_ = nullptr;  // owned by the window
  ui::UniqueMenu pop1;
  ui::UniqueMenu CatPop;
  ui::UniqueMenu DetPop;
  ui::UniqueAccel accelerators_;        // every shortcut: the list or the tree has the focus
  ui::UniqueAccel windowAccelerators_;  // the shortcuts that act from anywhere
  std::unique_ptr<ui::TrayIcon> TrayIcon1;
  UINT taskbarCreatedMessage_ = 0;

  HWND ToolBar1 = nullptr;
  HWND StatusBar1 = nullptr;
  // The status bar's panels: the clips waiting for a busy store (under the
  // toolbar's hints while the mouse is on a button), DirectPaste (and
  // notices of slow steps), the category and its clip count.
  ui::StatusPanel hintPanel_{0};
  ui::StatusPanel pastePanel_{1};
  ui::StatusPanel categoryPanel_{2};
  HWND etCategories = nullptr;
  HWND lstDetails = nullptr;
  HWND EditCache_ = nullptr;
  std::unique_ptr<ui::Splitter> Splitter1;
  std::unique_ptr<ui::Splitter> HSplit;
  ui::UniqueFont listFont_;
  ui::UniqueMenu ViewerPop;
  std::wstring toolTip_;  // the tooltip text handed out last
  int hintButton_ = 0;    // the button whose hint the status bar shows; 0: none

  // The parts of the program the window wires together.
  std::unique_ptr<ui::DeferredErrors> captureErrors_;
  std::unique_ptr<capture::win::Capture> capture_;
  std::unique_ptr<capture::win::ScreenCapture> screenCapture_;
  std::unique_ptr<categories::CategoryStore> categoryStore_;
  std::unique_ptr<categories::win::CategoryTreeView> treeView_;
  std::unique_ptr<browse::ClipListView> listView_;
  std::unique_ptr<browse::win::ClipListCommands> listCommands_;
  std::unique_ptr<browse::win::ClipSearchCommands> search_;
  std::unique_ptr<categories::win::CategoryCommands> categoryCommands_;
  std::unique_ptr<categories::win::PurgeCommands> purge_;
  std::unique_ptr<browse::win::ClipViewer> viewer_;
  std::unique_ptr<paste::win::PasteCommands> paste_;
  std::unique_ptr<output::win::PrintCommands> print_;
  std::unique_ptr<rules::win::RulesCommands> rules_;
  std::unique_ptr<rules::win::RuleActions> ruleActions_;
  std::unique_ptr<store::win::OptionsCommands> options_;
  std::unique_ptr<output::win::EmailCommands> email_;
  std::unique_ptr<browse::win::SearchIndexUpdater> searchIndex_;
  std::unique_ptr<output::win::SaveCommands> save_;
  std::unique_ptr<browse::win::WebPane> web_;
  std::unique_ptr<HelpCommands> help_;
  bool passwordUnreadableShown_ = false;
  bool pastePickerRegistered_ = true;
  bool treeLoaded_ = false;
  bool reconnectShown_ = true;
};

}  // namespace app
