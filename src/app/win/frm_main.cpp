// The main window's life: creation, show, first activation, hiding to the
// tray, and the close sequence.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include "app/win/frm_main.h"

#include "app/backup.h"
#include "app/data_folder.h"
#include "app/win/app_commands.h"
#include "app/win/frm_splash.h"
#include "app/win/main_menu.h"
#include "browse/clip_list.h"
#include "browse/win/clip_list_view.h"
#include "browse/win/clip_viewer_commands.h"
#include "browse/win/spell_check.h"
#include "browse/win/text_tools.h"
#include "browse/win/web_browser_control.h"
#include "capture/win/capture_commands.h"
#include "capture/win/screen_capture.h"
#include "categories/category_store.h"
#include "categories/win/category_tree_view.h"
#include "platform/win/clock.h"
#include "platform/win/file_system.h"
#include "platform/win/folders.h"
#include "platform/win/registry.h"
#include "store/search_index.h"
#include "store/win/data_protector.h"
#include "store/win/frm_settings.h"
#include "text/win/wide.h"
#include "ui/dialogs.h"
#include "ui/dpi.h"
#include "ui/edit_keys.h"
#include "ui/menu.h"

namespace app {
namespace {

constexpr UINT kTrayMessage = WM_APP + 1;
// Posted after the first show, in case the system never activates the window
// (a program started in the background may not get the foreground).
constexpr UINT kFirstActivateMessage = WM_APP + 2;
// Shows an error of the capture path once its notification has returned.
constexpr UINT kCaptureErrorMessage = WM_APP + 16;
// Runs the actions rules asked for once the capture's notification has returned.
constexpr UINT kRuleActionsMessage = WM_APP + 17;
// Asks about a clip store that cannot be used, once the window is on screen.
constexpr UINT kStoreProblemMessage = WM_APP + 18;
constexpr UINT_PTR kTimer1 = 1;
// Tries the store again while captured clips wait for it.
constexpr UINT_PTR kRetryTimer = 2;
constexpr UINT kRetryIntervalMs = 750;
// Deletes the next batch of a large purge at start.
// The filter box above the clip list; the other controls' ids are below 110.
constexpr int kFilterBoxId = 110;

// The layout of a first start: the designed sizes, at 96 DPI, in pixels.
Layout DefaultLayout(const ui::Dpi& dpi, int left) {
  Layout layout;
  for (int* size : {&layout.height, &layout.width, &layout.vsplit}) *size = dpi.Scale(*size);
  for (int& width : layout.columns) width = dpi.Scale(width);
  layout.left = left;
  return layout;
}

}  // namespace

TfrmMain::TfrmMain(const StartupContext& context) : context_(context) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // At the sizes the system draws them, which grow with its DPI.
  icon_.Reset(static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                            GetSystemMetrics(SM_CXICON),
                                            GetSystemMetrics(SM_CYICON), 0)));
  smallIcon_.Reset(static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), 0)));

  mainMenu_ = ui::BuildMenuBar(MainMenuItems());
  pop1.Reset(ui::BuildPopupMenu(TrayMenuItems()));
  CatPop.Reset(ui::BuildPopupMenu(CatPopItems()));
  DetPop.Reset(ui::BuildPopupMenu(DetPopItems()));
  ViewerPop.Reset(ui::BuildPopupMenu(ViewerPopItems()));
  accelerators_.Reset(ui::BuildAccelerators(MainMenuItems(), ui::ShortcutScope::Selection));
  windowAccelerators_.Reset(ui::BuildAccelerators(MainMenuItems(), ui::ShortcutScope::Window));

  // The designed client area is 813 x 479; the layout settings resize it.
  const ui::Dpi dpi = ui::Dpi::System();
  RECT rc{0, 0, dpi.Scale(813), dpi.Scale(479)};
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  AdjustWindowRectEx(&rc, style, TRUE, 0);
  Create(L"TfrmMain", 0, style, L"Stashling", CW_USEDEFAULT, CW_USEDEFAULT, rc.right - rc.left,
         rc.bottom - rc.top, nullptr, mainMenu_, icon_.Get());
  SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.Get()));

  TrayIcon1 = std::make_unique<ui::TrayIcon>(Handle(), kTrayMessage, smallIcon_.Get(), "Stashling");
  taskbarCreatedMessage_ = RegisterWindowMessageW(L"TaskbarCreated");
  CreateControls();
  WireParts();
  RegisterCommands();
  commands_.AddView([this] { ShowCommandStates(); });
  ShowCommandStates();
  FormCreate();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::WireParts() {
  captureErrors_ = std::make_unique<ui::DeferredErrors>(Handle(), kCaptureErrorMessage);
  capture_ = std::make_unique<capture::win::Capture>(*this, SkipNextCapture);
  categoryStore_ = std::make_unique<categories::CategoryStore>(db_);
  treeView_ = std::make_unique<categories::win::CategoryTreeView>();
  treeView_->Attach(etCategories);
  listView_ = std::make_unique<browse::ClipListView>(lstDetails);
  listCommands_ = std::make_unique<browse::win::ClipListCommands>(
      *this, commands_, db_, settings_, categoryPanel_, *listView_);
  search_ = std::make_unique<browse::win::ClipSearchCommands>(
      *this, commands_, db_, categoryPanel_, *listCommands_, Handle(), kFilterBoxId);
  categoryCommands_ = std::make_unique<categories::win::CategoryCommands>(
      *this, commands_, *categoryStore_, *treeView_, settings_, pastePanel_, *capture_);
  treeView_->onContextMenu = [this](POINT screen) { ShowPopup(CatPop.Get(), screen); };
  purge_ = std::make_unique<categories::win::PurgeCommands>(*this, commands_, db_);
  paste_ = std::make_unique<paste::win::PasteCommands>(*this, commands_, db_, settings_,
                                                       pastePanel_, *listView_, *viewer_,
                                                       SkipNextCapture);
  print_ = std::make_unique<output::win::PrintCommands>(*this, commands_, *viewer_, *listView_);
  rules_ = std::make_unique<rules::win::RulesCommands>(
      commands_, [this] { rules::win::ShowRuleList(Handle(), db_, *this); });
  ruleActions_ = std::make_unique<rules::win::RuleActions>(
      Handle(), kRuleActionsMessage, db_,
      [this](const std::string& title) { paste_->PasteIntoWindow(title); },
      [this](std::int64_t clipId) {
        if (const auto row = SelectedRow(); row && row->id == clipId) ShowSelectedClip();
      });
  options_ = std::make_unique<store::win::OptionsCommands>(*this, commands_, db_, settings_);
  email_ =
      std::make_unique<output::win::EmailCommands>(*this, commands_, db_, settings_, *viewer_);
  searchIndex_ =
      std::make_unique<browse::win::SearchIndexUpdater>(Handle(), db_, categoryPanel_);
  save_ = std::make_unique<output::win::SaveCommands>(Handle(), commands_, db_, settings_,
                                                      *listCommands_, *viewer_, *capture_);
  capture::win::RegisterCaptureCommands(commands_, *capture_);
  screenCapture_ = std::make_unique<capture::win::ScreenCapture>(Handle());
  capture::win::RegisterScreenCaptureCommands(commands_, *screenCapture_);
  browse::win::RegisterViewerCommands(commands_, *viewer_);
  web_ = std::make_unique<browse::win::WebPane>(*this, commands_, *viewer_, settings_);
  help_ = std::make_unique<HelpCommands>(Handle(), commands_, context_.exeFolder,
                                         [this] { return capture_->NotificationCount(); });
  // Item Properties applies while the viewer shows a clip of the list.
  commands_.Add({browse::win::cmdItemProperties, [this] { listCommands_->mnuPropClick(); },
                 [this] { return viewer_->ClipShown(); }});
}

void TfrmMain::RegisterCommands() {
  commands_.Add({cmdNew, [this] { mnuNewClick(); }});
  commands_.Add({cmdHide, [this] { mnuHideClick(); }});
  commands_.Add({cmdExit, [this] { mnuExitClick(); }});
  commands_.Add({cmdTrayExit, [this] { mnuExitClick(); }});
  commands_.Add({cmdTrayShow, [this] { ShowStashling1Click(); }});
  commands_.Add({cmdBackupDatabase, [this] { BackupDatabase1Click(); }});
}

void TfrmMain::OnCommand(int id) { commands_.Run(id); }

// ---- Hosts of the parts -------------------------------------------------------------

std::optional<browse::win::ViewerRow> TfrmMain::SelectedRow() {
  const int index = listView_->SelectedIndex();
  if (index < 0) return std::nullopt;
  const browse::ClipRow& row = listView_->Row(index);
  return browse::win::ViewerRow{row.id, row.type, row.url};
}

void TfrmMain::ClipWrittenBack(std::int64_t id) { listCommands_->ClipChanged(id); }

void TfrmMain::ShowViewerMenu(POINT screen) { ShowPopup(ViewerPop.Get(), screen); }

std::string TfrmMain::SelectedClipUrl() {
  const std::optional<browse::win::ViewerRow> row = SelectedRow();
  return row ? std::string(browse::TrimBlanks(row->url)) : std::string();
}

void TfrmMain::WebBrowserUnavailable() {
  browserAvailable_ = false;
  settings_.urlLaunch = 0;
}

void TfrmMain::FullPaneChanged() {
  FreezePainting(true);
  LayoutControls();
  FreezePainting(false);
}

void TfrmMain::ClearViewer() { viewer_->ClearForCategoryChange(); }

std::optional<std::int64_t> TfrmMain::FocusedCategory() const { return treeView_->FocusedId(); }

std::int64_t TfrmMain::TrashId() const { return categoryStore_->TrashId(); }

std::string TfrmMain::CategoryName(std::int64_t id) {
  if (const categories::TreeNode* node = categories::FindNode(categoryStore_->Tree(), id))
    return node->name;
  return store::ReadCategoryName(db_, id);
}

std::optional<std::int64_t> TfrmMain::UpdateClipDrag(POINT screen,
                                                     std::optional<std::int64_t> from) {
  return treeView_->UpdateClipDrag(screen, from);
}

void TfrmMain::EndClipDrag() { treeView_->EndClipDrag(); }

void TfrmMain::ShowSelectedClip() {
  viewer_->ShowSelectedClipKeepingTab(categoryCommands_->DragInProgress);
}

void TfrmMain::FollowSelection() {
  if (terminating_ || !viewer_) return;
  viewer_->ShowSelection(categoryCommands_->DragInProgress);
}

void TfrmMain::ClipsDeleted() { capture_->ForgetLastCapturedText(); }

void TfrmMain::CopyClip() { OnCommand(paste::win::cmdCopy); }

void TfrmMain::ShowListMenu(POINT screen) { ShowPopup(DetPop.Get(), screen); }

std::optional<std::int64_t> TfrmMain::ListedCategory() const {
  return listCommands_->CurrentCategoryId;
}

void TfrmMain::ListCategory(std::optional<std::int64_t> id) { listCommands_->ShowCategory(id); }

void TfrmMain::RefillList() { listCommands_->FillClipList(); }

void TfrmMain::DeleteInBackground(categories::win::BackgroundDelete job) {
  listCommands_->HideClips(job.going);
  capture_->RunStoreWork(std::move(job.work),
                         [this, going = std::move(job.going), done = std::move(job.done),
                          show = job.showFailure](std::exception_ptr error) mutable {
                           listCommands_->UnhideClips(going);
                           try {
                             done(!error);
                           } catch (...) {
                             if (!error) error = std::current_exception();
                             show = true;
                           }
                           if (error && show) ReportError(error);
                         });
}

void TfrmMain::CategoryNamesChanged() { listCommands_->WriteStatus(); }

void TfrmMain::SetWindowBusy(bool busy) {
  categoryCommands_->WindowBusy = busy;
  listCommands_->WindowBusy = busy;
}

void TfrmMain::ForgetShownClip() { listCommands_->ForgetShownClip(); }

void TfrmMain::ShowFirstClip() { listCommands_->SelectFirstAndShow(); }

void TfrmMain::SaveEdit() {
  if (viewer_->EditorFocused()) viewer_->EditViewExit();
}

void TfrmMain::DeleteSelectedClips() { listCommands_->popDetDelClick(); }

std::optional<std::int64_t> TfrmMain::SelectedClipId() const {
  const int index = listView_->SelectedIndex();
  if (index < 0) return std::nullopt;
  return listView_->Row(index).id;
}

// ---- Lifecycle ------------------------------------------------------------------------

void TfrmMain::SetSplashProgress(int percent) {
  if (context_.splash) context_.splash->SetProgress(percent);
}

void TfrmMain::HideSplash() {
  if (context_.splash) ShowWindow(context_.splash->Handle(), SW_HIDE);
}

void TfrmMain::FormCreate() {
  bool movedOffScreen = false;
  try {
    // 1. Data folder.
    platform::win::WinFileSystem fs;
    platform::win::WinSettingsRegistry registry;
    dataFolder_ = ResolveDataFolder(
        {context_.exeFolder, context_.commandLine, platform::win::AppDataFolder()}, fs, registry);
    // 2. The web browser; without it the viewer has two tabs. The control
    // itself is made when its tab is first shown.
    browserAvailable_ = browse::win::WebBrowserInstalled();
    web_->Start(dataFolder_, browserAvailable_);
    if (browserAvailable_) viewer_->AddWebBrowserTab();
    // 3, 4, 5. The clip store, its tables and the settings. A store that
    // cannot be used is asked about once the window shows; the start goes on.
    const bool storeOpen = OpenClipStore();
    // 7. Nothing flashes on screen before the layout is applied.
    RECT wr{};
    GetWindowRect(Handle(), &wr);
    rememberedLeft_ = wr.left;
    SetWindowPos(Handle(), nullptr, 2 * GetSystemMetrics(SM_CXSCREEN), wr.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    movedOffScreen = true;
    TrayIcon1->Hide();
    SkipNextCapture = false;
    // 8. Layout, unless the window starts hidden (then first activation does
    // it). A layout value that does not read is told; the start goes on.
    if (!settings_.startMin) {
      try {
        RestoreLayout();
        RePosition();
      } catch (...) {
        HideSplash();
        ui::HandleCurrentException(Handle());
        GetWindowRect(Handle(), &wr);
        SetWindowPos(Handle(), nullptr, rememberedLeft_, wr.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
    SetSplashProgress(10);
    // 10, 11. Purge old clips; the category tree and the first clip list.
    if (storeOpen) LoadClipStore();
  } catch (...) {
    HideSplash();
    ui::HandleCurrentException(Handle());
    // The remaining steps do not run, but the window must still open where
    // the user can see it, with its tray icon.
    if (movedOffScreen) {
      RECT wr{};
      GetWindowRect(Handle(), &wr);
      SetWindowPos(Handle(), nullptr, rememberedLeft_, wr.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  // Whatever failed above, what the user copies is recorded.
  try {
    StartCapture();
  } catch (...) {
    HideSplash();
    ui::HandleCurrentException(Handle());
  }
  // 15.
  StartupPending = true;
  context_.splash = nullptr;  // closed once the window is made
}

bool TfrmMain::OpenClipStore() {
  try {
    db_.Open(JoinPath(dataFolder_, kStoreFileName));
    store::CreateTables(db_);
    storeReady_ = true;
    LoadSettings();
    return true;
  } catch (const store::StoreError& e) {
    StoreFailed(e);
    return false;
  }
}

bool TfrmMain::LoadClipStore() {
  try {
    platform::win::WinClock clock;
    purge_->PurgeAtStart(clock, browse::WinLocaleDates().StoredDateSettings());
    categoryCommands_->LoadCategoryTree();
    treeLoaded_ = true;
    return true;
  } catch (const store::StoreError& e) {
    StoreFailed(e);
    return false;
  }
}

void TfrmMain::StoreFailed(const store::StoreError& error) {
  storeProblem_ = ClassifyStoreProblem(JoinPath(dataFolder_, kStoreFileName), error.Code(),
                                       error.what());
  // Nothing more is read from it or written to it: the close sequence
  // leaves the file as it is.
  storeReady_ = false;
  treeLoaded_ = false;
  searchIndex_->Stop();
  capture_->LetGoOfStore();  // the file may be renamed next
  db_.Close();
}

void TfrmMain::StartCapture() {
  // Without a store, copies wait on disk and the status bar says why.
  if (!treeLoaded_)
    capture_->HoldWaitingClips(storeProblem_ ? StoreProblemStatus(*storeProblem_)
                                             : "the clip store did not load");
  // Clips a busy store, or none, did not take before, ahead of any new one.
  if (!dataFolder_.empty())
    capture_->WriteSavedClips(JoinPath(dataFolder_, capture::kWaitingClipsFile));
  if (treeLoaded_) paste_->RegisterHotKeysAtStart();
  // 12, 13. Clipboard watching.
  capture_->StartWatching(/*preferChain=*/false);
  ShowReconnectItem(!capture_->UseFormatListener());
  StartTimer();
  categoryCommands_->WindowBusy = false;
  categoryCommands_->DragInProgress = false;
  SetSplashProgress(90);
  SetSplashProgress(100);
  // 23, 24, 25.
  capture_->ResetNotificationCount();
  if (treeLoaded_) {
    purge_->ReadTrashState();
    if (settings_.expandOnStart) treeView_->ExpandAll();
  }
}

void TfrmMain::AskAboutStoreProblem() {
  platform::win::WinFileSystem fs;
  while (storeProblem_ && !terminating_) {
    const StoreProblem problem = *storeProblem_;
    const std::optional<std::string> backup =
        problem.kind == StoreProblemKind::Damaged ? NewestBackup(dataFolder_, fs) : std::nullopt;
    platform::win::WinClock clock;
    const std::string damaged = DamagedStoreName(problem.file, clock.Now());
    UINT buttons = MB_RETRYCANCEL | MB_ICONWARNING;
    if (problem.kind == StoreProblemKind::Damaged)
      buttons = (backup ? MB_YESNOCANCEL | MB_DEFBUTTON3 : MB_OKCANCEL | MB_DEFBUTTON2) |
                MB_ICONWARNING;
    HideSplash();
    const int answer = ui::ShowMessage(
        Handle(), StoreProblemMessage(problem, dataFolder_, backup, damaged), "Stashling", buttons);
    if (answer == IDCANCEL || terminating_) return;
    if (problem.kind == StoreProblemKind::Damaged) {
      const SetAside aside = PutDamagedStoreAside(
          fs, problem.file, damaged, answer == IDYES ? backup : std::nullopt);
      if (!aside.note.empty())
        ui::ShowMessage(Handle(), aside.note, "Stashling", MB_OK | MB_ICONWARNING);
      if (!aside.aside) return;
    }
    // The store's steps again, then the copies that waited, in order. The
    // writer takes them once the tree has given it a default category.
    storeProblem_.reset();
    if (!OpenClipStore()) continue;
    capture_->ReleaseWaitingClips();
    if (!LoadClipStore()) {
      capture_->HoldWaitingClips(StoreProblemStatus(*storeProblem_));
      continue;
    }
    capture_->RetryWaitingClips();
    paste_->RegisterHotKeysAtStart();
    purge_->ReadTrashState();
    categoryCommands_->FocusDefaultCategory();
  }
}

void TfrmMain::LoadSettings() {
  store::win::DataProtector protector;
  settings_ = store::LoadSettingValues(db_, protector, browserAvailable_);
  store::ClampSettings(settings_, &store::win::ScreenFontInstalled);
  ApplyFonts();
  if (settings_.smtpPass.state == store::SecretState::Unreadable && !passwordUnreadableShown_) {
    passwordUnreadableShown_ = true;
    HideSplash();
    ui::ShowMessage(Handle(),
                    "The stored SMTP password cannot be read by this Windows user on this "
                    "computer. Please enter it again in Options.",
                    "Stashling", MB_OK | MB_ICONWARNING);
  }

  capture_->SetCaptureOn(!settings_.captureOff);
  paste_->ApplyDirectPasteSetting();
  pastePickerRegistered_ = paste_->RegisterPastePickerHotKey();
  paste_->ApplyAltUpDownSetting();
  viewer_->ApplySettings();

  // Opening the key creates it when missing.
  platform::win::WinSettingsRegistry registry;
  registry.ReadString("SplashScreen4");
}

void TfrmMain::RestoreLayout() {
  const ui::Dpi dpi = ui::Dpi::Of(Handle());
  RECT wr{};
  GetWindowRect(Handle(), &wr);
  const app::Layout designed = DefaultLayout(dpi, rememberedLeft_);
  const app::Layout layout = HasStoredLayout(db_) ? ReadLayout(db_, designed)
                                                  : FirstStartLayout(designed, wr.top);
  SetWindowPos(Handle(), nullptr, layout.left, layout.top.value_or(wr.top), layout.width,
               layout.height, SWP_NOZORDER | SWP_NOACTIVATE);
  treeWidth_ = layout.vsplit;
  listHeight_ = layout.hsplit ? *layout.hsplit : dpi.Scale(190) - dpi.Scale(kSplitterSize);
  for (int i = 0; i < 7; ++i) ListView_SetColumnWidth(lstDetails, i, layout.columns[i]);
  LayoutControls();
}

app::Layout TfrmMain::FirstStartLayout(const app::Layout& designed, int currentTop) const {
  const ui::Dpi dpi = ui::Dpi::Of(Handle());
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const auto texts = browse::FirstStartColumnTexts(browse::WinLocaleDates(), now.wYear);
  std::array<browse::ColumnTextWidths, 7> widths{};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    widths[i].caption = listView_->TextWidth(texts[i].caption);
    for (const std::string& sample : texts[i].samples)
      widths[i].widestSample = std::max(widths[i].widestSample, listView_->TextWidth(sample));
  }
  // The control's own autosize leaves 6 pixels beside a cell's text; a
  // caption has its margins and, when sorted, the arrow.
  const browse::ColumnPadding padding{dpi.Scale(6), dpi.Scale(6), dpi.Scale(16)};
  const std::array<int, 7> columns = browse::FitColumnWidths(widths, padding, designed.columns);

  app::ScreenFit screen;
  RECT wr{};
  GetWindowRect(Handle(), &wr);
  const RECT client = ui::ClientRect(Handle());
  screen.frame = (wr.right - wr.left) - client.right;
  // The list's sunken edges and a vertical scroll bar once the rows fill it.
  screen.listChrome = 2 * GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL);
  screen.splitter = dpi.Scale(kSplitterSize);
  screen.currentTop = currentTop;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  // The window stands off screen during the start: the monitor the user's
  // window opens on is the one nearest its remembered place.
  const RECT home{rememberedLeft_, currentTop, rememberedLeft_ + designed.width,
                  currentTop + designed.height};
  GetMonitorInfoW(MonitorFromRect(&home, MONITOR_DEFAULTTONEAREST), &monitor);
  screen.workLeft = monitor.rcWork.left;
  screen.workTop = monitor.rcWork.top;
  screen.workRight = monitor.rcWork.right;
  screen.workBottom = monitor.rcWork.bottom;
  return app::FitFirstLayout(designed, columns, screen);
}

void TfrmMain::SaveLayout() {
  app::Layout layout;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  RECT wr{};
  GetWindowRect(Handle(), &wr);
  if (IsIconic(Handle()) && GetWindowPlacement(Handle(), &placement)) wr = placement.rcNormalPosition;
  layout.top = wr.top;
  layout.left = wr.left;
  layout.height = wr.bottom - wr.top;
  layout.width = wr.right - wr.left;
  layout.hsplit = listHeight_;
  layout.vsplit = treeWidth_;
  for (int i = 0; i < 7; ++i) layout.columns[i] = ListView_GetColumnWidth(lstDetails, i);
  app::SaveLayout(db_, layout);
}

void TfrmMain::RePosition() {
  LayoutControls();
}

void TfrmMain::Start() {
  ShowWindow(Handle(), SW_SHOW);
  // Starting hidden, the first activation has hidden the window already.
  if (IsWindowVisible(Handle())) SetForegroundWindow(Handle());
  PostMessageW(Handle(), kFirstActivateMessage, 0, 0);
  if (storeProblem_) PostMessageW(Handle(), kStoreProblemMessage, 0, 0);
}

void TfrmMain::FormShow() {
  if (treeLoaded_) categoryCommands_->FocusDefaultCategory();
}

void TfrmMain::FormActivate() {
  if (!StartupPending || terminating_) return;
  if (settings_.startMin) {
    mnuHideClick();
    RestoreLayout();
    RePosition();
  }
  TrayIcon1->Show();
  StartupPending = false;
  listCommands_->lstDetailsClick();
}

void TfrmMain::FormResize() { RePosition(); }

void TfrmMain::mnuHideClick() {
  if (TrayHidden) return;
  HideToTray();
}

void TfrmMain::HideToTray() {
  ShowWindow(Handle(), SW_HIDE);
  TrayHidden = true;
}

void TfrmMain::mnuExitClick() { Close(); }

void TfrmMain::ShowStashling1Click() {
  // The window must not hide or show under a modal box of its own.
  if (help_->AboutOpen() || options_->DialogOpen()) return;
  if (TrayHidden) {
    ShowWindow(Handle(), SW_SHOW);
    TrayHidden = false;
  } else {
    HideToTray();
  }
}

void TfrmMain::systrayDefaultFunction() {
  SetForegroundWindow(Handle());
  if (IsIconic(Handle())) ShowWindow(Handle(), SW_RESTORE);
  ShowWindow(Handle(), SW_SHOW);
  RECT wr{};
  GetWindowRect(Handle(), &wr);
  if (wr.left > GetSystemMetrics(SM_CXSCREEN))
    SetWindowPos(Handle(), nullptr, 200, wr.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  TrayHidden = false;
}

void TfrmMain::TrayIcon1MouseDown() {
  ui::SetMenuCaption(pop1.Get(), cmdTrayShow, TrayHidden ? "Show Stashling" : "Hide Stashling");
}

void TfrmMain::OnTrayMessage(LPARAM mouseMessage) {
  switch (mouseMessage) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      TrayIcon1MouseDown();
      break;
    case WM_LBUTTONUP:
      systrayDefaultFunction();
      break;
    case WM_RBUTTONUP: {
      TrayIcon1MouseDown();
      POINT pt;
      GetCursorPos(&pt);
      // The menu closes when the user clicks elsewhere only if our window
      // is in the foreground while it tracks.
      SetForegroundWindow(Handle());
      TrackPopupMenu(pop1.Get(), TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, pt.x, pt.y, 0, Handle(),
                     nullptr);
      PostMessageW(Handle(), WM_NULL, 0, 0);
      break;
    }
    default:
      break;
  }
}

void TfrmMain::ShowPopup(HMENU menu, POINT screen) {
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, screen.x, screen.y, 0, Handle(), nullptr);
}

void TfrmMain::BackupDatabase1Click() {
  platform::win::WinFileSystem fs;
  platform::win::WinClock clock;
  const std::string entry = BackupDatabase(db_, dataFolder_, settings_.numBaks, fs, clock);
  ui::ShowMessage(Handle(), "Database Files Backed Up to " + dataFolder_ + entry, "Stashling",
                  MB_OK | MB_ICONINFORMATION);
}

std::function<void(HWND owner)> TfrmMain::SpellOptions() {
  return [this](HWND owner) { viewer_->Spelling().OptionsClick(owner); };
}

void TfrmMain::MoveDataFolder(const std::string& folder) {
  platform::win::WinFileSystem fs;
  // A store already there would be used instead of this one: only when the
  // user says so.
  const std::string there = JoinPath(folder, "stashling.db3");
  const bool storeThere = fs.FileExists(there);
  if (storeThere &&
      ui::ShowMessage(Handle(),
                      folder + " already holds a clip store (stashling.db3).\r\n"
                               "Use that clip store from now on? The current one stays where "
                               "it is and nothing is replaced.",
                      "Data Location", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  if (viewer_->EditorFocused()) viewer_->EditViewExit();
  if (treeLoaded_) categoryCommands_->SaveTreeBlob();
  if (storeThere) {
    // What waits to be written into this store, or deleted from it, holds
    // its ids: it is done here, before the other store opens.
    if (!capture_->WriteWaitingClipsBeforeSwitch()) {
      ui::ShowMessage(Handle(),
                      capture_->WaitingStatus() +
                          ".\r\nThey belong to the current clip store, which stays in use. "
                          "Choose the folder again once they are written.",
                      "Data Location", MB_OK | MB_ICONWARNING);
      return;
    }
  }
  platform::win::WinSettingsRegistry registry;
  searchIndex_->Stop();  // its connection holds the file
  capture_->LetGoOfStore();  // and so does the writer's
  try {
    MoveClipStore(db_, dataFolder_, folder, fs, registry);
  } catch (const store::StoreError& e) {
    if (db_.Path() != JoinPath(dataFolder_, "stashling.db3")) throw;  // the reopen failed
    ui::ShowMessage(Handle(),
                    there + " cannot be used as a clip store (" + e.what() +
                        ").\r\nThe current clip store stays in use.",
                    "Data Location", MB_OK | MB_ICONWARNING);
    return;
  }
  dataFolder_ = folder;
  // A store of another version may lack the index's state, which every clip
  // write keeps; whether its index can be trusted is learnt here, as at open.
  store::CreateSearchIndex(db_);
  if (!storeThere) return;
  // Another store has other categories and clips. Nothing read from the
  // one before may be written into this one: the viewer lets go of its clip
  // first, then the tree, its default category, the list and the viewer
  // come from this store, as at start.
  viewer_->ClearForCategoryChange();
  categoryCommands_->LoadCategoryTree();
  categoryCommands_->FocusDefaultCategory();
  purge_->ReadTrashState();
  capture_->ForgetLastCapturedText();
  paste_->RegisterClipHotKeys();
}

bool TfrmMain::WMSysCommand(WPARAM command) {
  const WPARAM cmd = command & 0xFFF0;
  if (cmd == SC_MINIMIZE || (cmd == SC_CLOSE && settings_.closeButton)) {
    mnuHideClick();
    return true;
  }
  return false;
}

bool TfrmMain::AppMessage(MSG& msg) {
  if (terminating_) return false;
  if (context_.activationMessage != 0 && msg.message == context_.activationMessage) {
    if (IsIconic(Handle())) ShowWindow(Handle(), SW_RESTORE);
    ShowWindow(Handle(), SW_SHOW);
    SetForegroundWindow(Handle());
    TrayHidden = false;
    return true;
  }
  return false;
}

bool TfrmMain::PreTranslate(MSG& msg) {
  try {
    if (AppMessage(msg)) return true;
  } catch (...) {
    ui::HandleCurrentException(Handle());
    return true;
  }
  // The modeless find and replace dialog takes its own keys.
  if (viewer_ && viewer_->Tools().TranslateDialogMessage(msg)) return true;
  // A text box's editing keys edit, whatever shortcut has the same keys.
  switch (ui::RouteEditingKey(msg)) {
    case ui::EditingKeyRoute::Done: return true;
    case ui::EditingKeyRoute::ToControl: return false;
    case ui::EditingKeyRoute::NotEditing: break;
  }
  if (!Handle()) return false;
  // Delete, Select All and the category shortcuts act on what the list or
  // the tree has selected, so only while one of them has the focus.
  const bool onSelection = (listView_ && msg.hwnd == listView_->Handle()) ||
                           (treeView_ && msg.hwnd == treeView_->Handle());
  return TranslateAcceleratorW(
      Handle(), onSelection ? accelerators_.Get() : windowAccelerators_.Get(), &msg);
}

void TfrmMain::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The main loop must still see it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (PreTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void TfrmMain::Close() {
  if (closed_) return;
  closed_ = true;  // a close asked for while an error box is open is this one
  // The close is always allowed: a store that fails to save (another
  // process holds it) is reported and the program still ends.
  try {
    FormCloseQuery();
  } catch (...) {
    ui::HandleCurrentException(Handle());
  }
  FormClose();
  DestroyWindow(Handle());
}

void TfrmMain::FormCloseQuery() {
  terminating_ = true;  // the message hook does nothing from here on
  if (viewer_->FullPane()) viewer_->FullPaneView1Click();
  capture_->StopWatching();
  StopTimer();
  KillTimer(Handle(), kRetryTimer);
  paste_->ReleaseHotKeys();
  categoryCommands_->WindowBusy = true;
  listCommands_->WindowBusy = true;
  // First, so that they are kept whatever fails later, with or without a store.
  if (!dataFolder_.empty())
    capture_->KeepWaitingClips(JoinPath(dataFolder_, capture::kWaitingClipsFile));
  // The store is written only when it was opened and its tables exist: a
  // file that is not a database must stay as it was.
  if (!storeReady_) return;
  // An edit still open in the viewer is saved before the store closes.
  if (viewer_->EditorFocused()) viewer_->EditViewExit();
  if (GetFocus() == viewer_->memoComments()) viewer_->memoCommentsExit();
  // A tree that never loaded must not replace the stored one.
  if (treeLoaded_) categoryCommands_->SaveTreeBlob();
  SaveLayout();
  if (settings_.backup) {
    platform::win::WinFileSystem fs;
    platform::win::WinClock clock;
    BackupDatabase(db_, dataFolder_, settings_.numBaks, fs, clock);
  }
}

void TfrmMain::FormClose() {
  TrayIcon1->Hide();
  searchIndex_->Stop();
  capture_->LetGoOfStore();
  db_.Close();
}

void TfrmMain::OnDestroyed() { PostQuitMessage(0); }

void TfrmMain::mnuNewClick() {
  listView_->ClearSelection();
  listCommands_->ForgetShownClip();
  if (!capture_->mnuNewClick(listCommands_->CurrentCategoryId.value_or(0))) return;
  // The new clip is ready to be overwritten in the editor.
  viewer_->SelectClipTab();
  SetFocus(viewer_->EditView());
  SendMessageW(viewer_->EditView(), EM_SETSEL, 0, -1);
}

std::int64_t TfrmMain::DefaultCategoryId() const { return categoryStore_->DefaultId(); }

void TfrmMain::StartTimer() { SetTimer(Handle(), kTimer1, 500, nullptr); }

void TfrmMain::StopTimer() { KillTimer(Handle(), kTimer1); }

void TfrmMain::ClipStored(std::int64_t clipId, const store::NewClip& clip, bool inserted) {
  const store::ClipRecord record{clipId,      clip.name, std::to_string(clip.size), clip.date,
                                 clip.window, clip.type, clip.url,                  ""};
  listCommands_->ClipStored(clip.categoryId, record, inserted);
}

void TfrmMain::ClipCaptured(std::int64_t clipId, const store::NewClip& clip, bool inserted,
                            StoredContent* content) {
  // Any content known before belongs to an older clip, or to this one as it
  // was before a text was appended to it.
  if (content)
    viewer_->KnowStoredClip(clipId, std::move(content->payload), std::move(content->notes));
  else
    viewer_->KnowStoredClip(0, {}, {});
  const store::ClipRecord record{clipId,      clip.name, std::to_string(clip.size), clip.date,
                                 clip.window, clip.type, clip.url,                  ""};
  listCommands_->ClipCaptured(clip.categoryId, record, inserted);
}

void TfrmMain::ClipsWaiting(std::size_t waiting, const std::string& status) {
  // Unchanged, it leaves a button's hint on show.
  if (status != hintPanel_.Text()) hintPanel_.Show(status);
  if (waiting > 0)
    SetTimer(Handle(), kRetryTimer, kRetryIntervalMs, nullptr);
  else
    KillTimer(Handle(), kRetryTimer);
}

void TfrmMain::CopyRefused(const std::string& why) { hintPanel_.Show(why); }

bool TfrmMain::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // The parts take their own messages first.
  if (capture_ && capture_->ClipboardHook(msg, wParam, lParam)) {
    result = 0;
    return true;
  }
  if (listCommands_ && listCommands_->HandleMessage(msg, wParam, lParam, result)) return true;
  if (search_ && search_->HandleMessage(msg, wParam, lParam, result)) return true;
  if (searchIndex_ && searchIndex_->HandleMessage(msg)) return true;
  result = 0;
  switch (msg) {
    case WM_COMMAND:
      // Menus and accelerators (no control), and the toolbar's buttons.
      if (lParam == 0 || HIWORD(wParam) == BN_CLICKED) OnCommand(LOWORD(wParam));
      return true;
    case WM_HOTKEY:
      if (!terminating_) paste_->OnHotKey(static_cast<int>(wParam));
      return true;
    case WM_INITMENUPOPUP:
      // Our menus take their states now; the system menu keeps its own.
      if (!HIWORD(lParam)) commands_.ShowIn(reinterpret_cast<HMENU>(wParam));
      return false;
    case WM_NOTIFY:
      return OnToolbarNotify(reinterpret_cast<const NMHDR*>(lParam));
    case WM_TIMER:
      if (wParam == kTimer1) {
        paste_->TrackPasteTarget();
        capture_->TrackBrowserURL();
      }
      if (wParam == kRetryTimer) capture_->RetryWaitingClips();
      return true;
    case kTrayMessage:
      OnTrayMessage(lParam);
      return true;
    default:
      return OnWindowMessage(msg, wParam, lParam, result);
  }
}

bool TfrmMain::OnWindowMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
  switch (msg) {
    case WM_SYSCOMMAND:
      return WMSysCommand(wParam);
    case WM_SHOWWINDOW:
      if (wParam) FormShow();
      return false;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) FormActivate();
      return false;
    case kFirstActivateMessage:
      FormActivate();
      return true;
    case kCaptureErrorMessage:
      captureErrors_->ShowPending();
      return true;
    case kRuleActionsMessage:
      ruleActions_->RunQueued();
      return true;
    case kStoreProblemMessage:
      AskAboutStoreProblem();
      return true;
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) FormResize();
      return false;
    case WM_CLOSE:
      Close();
      return true;
    case WM_QUERYENDSESSION:
      result = TRUE;
      return true;
    case WM_ENDSESSION:
      // Windows is ending: save as a normal exit would.
      if (wParam) Close();
      return true;
    default:
      if (msg == taskbarCreatedMessage_ && msg != 0) {
        TrayIcon1->Restore();
        return true;
      }
      return false;
  }
}

}  // namespace app
