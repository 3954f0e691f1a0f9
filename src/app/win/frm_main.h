// The main window: the composition root. It owns the clip store, the
// controls and the settings held in memory, and wires each event to the
// handler of the part of the program that owns it.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "app/layout.h"
#include "app/win/main_services.h"
#include "browse/win/clip_viewer.h"
#include "capture/win/capture.h"
#include "store/database.h"
#include "store/settings.h"
#include "ui/deferred_errors.h"
#include "ui/splitter.h"
#include "ui/tray_icon.h"
#include "ui/window.h"

namespace browse { class ClipListView; }
namespace browse::win { class ClipListCommands; }
namespace categories { class CategoryStore; }
namespace categories::win { class CategoryCommands; class CategoryTreeView; }
namespace paste::win { class PasteCommands; }

namespace app {

class TfrmSplash;

struct StartupContext {
  std::string exeFolder;
  std::string commandLine;
  UINT activationMessage = 0;
  TfrmSplash* splash = nullptr;  // null when the splash is off
};

class TfrmMain : public ui::Window,
                 public MainServices,
                 public capture::win::CaptureHost,
                 public browse::win::ClipViewerHost {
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
  void ProcessMessages();

  // MainServices and CaptureHost.
  HWND MainWindow() const override { return Handle(); }
  store::Database& Store() override { return db_; }
  const store::Settings& Settings() const override { return settings_; }
  const std::string& DataFolder() const override { return dataFolder_; }
  HWND EditCache() const override { return EditCache_; }
  void SetStatusText(int panel, const std::string& text) override;
  std::string StatusText(int panel) const override;
  void EnableCommand(int id, bool enabled) override;
  void CheckCommand(int id, bool checked) override;
  bool CommandChecked(int id) const override;
  bool CommandAvailable(int id) const override;
  void RunCommand(int id) override { OnCommand(id); }
  void FreezePainting(bool frozen) override;
  bool BrowserShowing() const override { return false; }
  std::int64_t DefaultCategoryId() const override;
  void StopTimer() override;
  void StartTimer() override;
  void ClipStored(std::int64_t clipId, const capture::win::ClipFacts& facts,
                  const std::string& date, bool inserted) override;
  void ReportError(std::exception_ptr error) override { captureErrors_->Report(std::move(error)); }

  // ClipViewerHost.
  std::optional<browse::win::ViewerRow> SelectedRow() override;
  void RowTypeChanged(std::int64_t id, const std::string& type) override;
  void ShowViewerMenu(POINT screen) override;
  void LaunchURL(const std::string& url) override;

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
  void LoadSettings();
  void RestoreLayout();
  void SaveLayout();
  void RePosition();
  void SetSplashProgress(int percent);
  void Close();

  // Commands
  void OnCommand(int id);
  void mnuHideClick();
  void HideToTray();
  void mnuExitClick();
  void ShowStashling1Click();
  void systrayDefaultFunction();
  void TrayIcon1MouseDown();
  void BackupDatabase1Click();
  void mnuCapOnClick();
  void mnuNewClick();
  void ShowReconnectItem(bool visible);
  void OnTrayMessage(LPARAM mouseMessage);
  void ShowPopup(HMENU menu, POINT screen);
  void ShowHint(const std::string& hint);
  void FullPaneView1Click();

  // Controls
  void WireParts();
  static constexpr int kSplitterSize = 4;
  std::string ToolbarHint(int id) const;
  void CreateControls();
  void CreateToolBar();
  void LayoutControls();
  void ApplyFonts();
  void UpdateCommandStates();

  StartupContext context_;
  store::Database db_;
  store::Settings settings_;
  std::string dataFolder_;
  bool storeReady_ = false;      // the tables exist: the store may be written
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

  ui::UniqueIcon icon_;
  ui::UniqueIcon smallIcon_;
  HMENU mainMenu_ = nullptr;  // owned by the window
  ui::UniqueMenu pop1;
  ui::UniqueMenu CatPop;
  ui::UniqueMenu DetPop;
  ui::UniqueAccel accelerators_;
  std::unique_ptr<ui::TrayIcon> TrayIcon1;
  UINT taskbarCreatedMessage_ = 0;

  HWND ToolBar1 = nullptr;
  HWND StatusBar1 = nullptr;
  HWND etCategories = nullptr;
  HWND lstDetails = nullptr;
  HWND EditCache_ = nullptr;
  std::unique_ptr<ui::Splitter> Splitter1;
  std::unique_ptr<ui::Splitter> HSplit;
  ui::UniqueFont listFont_;
  ui::UniqueMenu ViewerPop;

  // Full pane view: the viewer takes the whole client area below the
  // toolbar; the pane sizes before it are kept here.
  bool FullPaneMode = false;
  int savedTreeWidth_ = 0;
  int savedListHeight_ = 0;

  // The parts of the program the window wires together.
  std::unique_ptr<ui::DeferredErrors> captureErrors_;
  std::unique_ptr<capture::win::Capture> capture_;
  std::unique_ptr<categories::CategoryStore> categoryStore_;
  std::unique_ptr<categories::win::CategoryTreeView> treeView_;
  std::unique_ptr<browse::ClipListView> listView_;
  std::unique_ptr<browse::win::ClipListCommands> listCommands_;
  std::unique_ptr<categories::win::CategoryCommands> categoryCommands_;
  std::unique_ptr<browse::win::ClipViewer> viewer_;
  std::unique_ptr<paste::win::PasteCommands> paste_;
  bool treeLoaded_ = false;
  bool reconnectShown_ = true;
};

}  // namespace app
