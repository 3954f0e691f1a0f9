// The viewer pane below the clip list: the tab control tc1 with the clip
// editor EditView and its toolbar EditBar, the picture view ImageView, the
// comments memo memoComments, and the place of the web browser. The panel
// creates and owns these controls and handles their notifications; the main
// window places the panel, and the viewer's commands (clip_viewer_commands.h)
// run the methods here.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <richedit.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browse/win/edit_bar.h"
#include "store/clip_kind.h"
#include "store/database.h"
#include "store/settings.h"
#include "ui/com.h"
#include "ui/rich_edit.h"
#include "ui/window.h"

namespace browse::win {

class ImageView;
class SpellCheck;
class TextTools;

// The editor's drop target: it accepts only data in the clipboard format
// "MyDragDrop Format", which nothing offers, so nothing can be dropped on
// the editor. A new object with one reference.
IDropTarget* NewEditorDropTarget();

// The clip list row the viewer shows: the clip id, its type and address.
struct ViewerRow {
  std::int64_t id = 0;
  std::string type;
  std::string url;
};

// What the viewer asks of the main window.
class ClipViewerHost {
 public:
  virtual ~ClipViewerHost() = default;
  virtual std::optional<ViewerRow> SelectedRow() = 0;  // nullopt: no row selected
  // The clip was written back (payload, size, type): its list row shows
  // the stored record again.
  virtual void ClipWrittenBack(std::int64_t id) = 0;
  virtual void ShowViewerMenu(POINT screen) = 0;  // the main window shows ViewerPop
  virtual void LaunchURL(const std::string& url) = 0;
  // The "Web Browser" tab was chosen (true) or left (false): show or hide the
  // browser, webbar and WebStatus.
  virtual void ShowWebBrowser(bool /*visible*/) {}
  // The page area of the tab control changed (client coordinates of the
  // viewer): the browser's page follows it.
  virtual void PlaceWebBrowser(const RECT& /*page*/) {}
  // The bar's buttons that carry commands of the command table run them
  // there and show their states.
  virtual void RunCommand(int id) = 0;
  virtual bool CommandEnabled(int id) const = 0;
  // What the viewer shows changed what commands may do: the toolbars show
  // the states again (the bar through ShowBarStates).
  virtual void CommandStatesChanged() = 0;
  // Full pane view was switched on or off: lay the window out again.
  virtual void FullPaneChanged() = 0;
  // The data folder, which holds the personal word list of spell checking.
  virtual const std::string& DataFolder() const = 0;
};

class ClipViewer : public ui::Window {
 public:
  // Tabs "Clip", "Comments", and "Web Browser" when browserTab is true.
  ClipViewer(store::Database& db, const store::Settings& settings, ClipViewerHost& host,
             HWND parent, bool browserTab, int controlId = 0);
  ~ClipViewer() override;

  HWND tc1() const { return tc1_; }
  HWND EditView() const { return EditView_; }
  HWND memoComments() const { return memoComments_; }
  HWND ImageViewWindow() const;    // the scroll box
  HWND ImageViewerWindow() const;  // the picture inside it
  HWND EditBar() const { return EditBar_; }
  HWND FontName() const { return FontName_; }
  HWND FontSize() const { return FontSize_; }

  // Fonts, word wrap and the picture mode from the settings.
  void ApplySettings();

  // Loads the selected clip (again, when it is shown already); with none
  // selected, shows nothing.
  void ShowSelectedClip(bool dragInProgress);
  // What the viewer shows follows the list's selection: the selected clip,
  // loaded only when another one is shown (the tab kept), or nothing. The
  // main window runs it after every change of the list or its selection.
  void ShowSelection(bool dragInProgress);
  // What a clip just stored holds (its payload and notes): the next showing
  // of that clip takes them rather than reading them back, which would wait
  // while the writer commits the next copies. Good for that showing only;
  // id 0 forgets them.
  void KnowStoredClip(std::int64_t id, store::Bytes payload, std::string notes);
  // The same, staying on the Comments or Web Browser tab when that is open.
  void ShowSelectedClipKeepingTab(bool dragInProgress);
  void AddWebBrowserTab();  // the third tab, once the browser is known to work
  // The browser could not be made after all: "Clip" and "Comments" only,
  // the Clip tab selected when the third was.
  void RemoveWebBrowserTab();
  void tc1Change(bool raisedByTabControl);
  void SelectClipTab();  // tab 0, then tc1Change(false)
  void SelectCommentsTab();  // tab 1, then tc1Change(false)
  void SelectWebBrowserTab();  // tab 2 when there is one, then tc1Change(false)
  void ToggleClipComments1Click();
  void EditViewExit();  // write-back of the editor; also called by the main window
  void memoCommentsExit();
  // The clip's notes changed in the store: the memo shows them when it holds
  // that clip's notes, so that leaving it does not write the old ones back.
  void NotesChanged(std::int64_t clipId);
  // Shows no clip: clears the editor, the picture and the comments and shows the Clip tab.
  void ClearForCategoryChange();
  void mnuUndoClick();            // the editor's own undo
  void Undo1Click();              // undo, or the content from before a Reformat
  // A Reformat changed the editor: until the next change the pop-up Undo
  // gives back the content from before, kept here as RTF.
  void ReformatDone(ui::RichBytes before);
  TextTools& Tools() { return *textTools_; }
  SpellCheck& Spelling() { return *spellCheck_; }
  void mnuFontClick();
  void mnuWordWrapClick();  // flips and stores "WordWrap" "1"/"0"
  // Full pane view: the viewer takes the window's whole client area below
  // the toolbar, or gives it back.
  void FullPaneView1Click();
  void tbEVSaveClick() { EditViewExit(); }
  // The bar's command buttons (Clip Font, Full Pane View, Reformat, Spell
  // Check) take their commands' states; they work on the editor, so only
  // while it shows.
  void ShowBarStates();

  // The model the commands about the shown clip take their states from.
  bool WordWrap() const { return wordWrap_; }
  bool FullPane() const { return fullPane_; }
  // A clip of the list is shown (Item Properties applies).
  bool ClipShown() const { return clipShown_; }
  // A clip is shown and it is text: Paste, the viewer's Undo and the text tools apply.
  bool TextToolsApply() const;
  // View as HTML: the text tools apply and the browser is there.
  // It shows the editor's text, also an empty one, so it needs no clip shown.
  bool HtmlViewApplies() const {
    return !store::IsImageType(shownClipType_) && WebBrowserExists();
  }
  // Copy and Cut act on the editor's selection while the editor has the
  // focus, on the list's clip otherwise: whether there is something to take.
  bool CopyCutApply() const;

  bool EditorFocused() const { return editorFocused_; }
  bool EditorVisible() const;
  bool CommentsVisible() const;
  bool ImageVisible() const;
  bool SelectionEmpty() const;
  void CopySelection();
  void CutSelection();
  void PasteIntoVisible();          // into EditView or memoComments, whichever shows
  void SetReadOnly(bool readOnly);  // EditView and memoComments (during a DirectPaste)
  // The picture the image viewer holds, as a bitmap; empty when none.
  ui::UniqueBitmap PictureAsBitmap() const;

  bool ReformatUndoMark = false;  // set by Reformat, cleared by any editor change

 protected:
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void CreateControls(bool browserTab);
  void AddTab(const wchar_t* caption);
  void FillFontNames();
  void LayoutControls();
  int CurrentTab() const;
  bool WebBrowserExists() const;
  void ShowEditBar(bool visible);
  void ShowPage(HWND page, bool visible);
  void ShowTabPages(bool raisedByTabControl);
  void ResetEditor();  // empty, plain format, no undo history
  void ShowNothing();  // an edit written back first
  // Loads the notes into the memo that wraps them or the one that does not
  // (browse::WrapComments); that one takes the other's place and focus.
  void ShowNotes(std::string_view notes);
  void LoadEditor(const std::vector<std::uint8_t>& payload);
  CHARFORMAT2W PlainTextFormat() const;
  void SetEditorWrap(bool wrap);
  void WriteBackEditor();
  void ForgetReformat();

  bool OnCommand(WPARAM wParam, LPARAM lParam);
  bool OnNotify(const NMHDR* header, LRESULT& result);
  void OnBarButton(int id);

  // Editor events.
  void EditViewEnter();
  void EditViewChange();
  void EditViewSelectionChange();
  void EditViewMouseMove(POINT client);
  void EditViewMouseDown();
  static LRESULT CALLBACK EditViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR self);

  // Toolbar actions.
  void FontNameChange();
  void FontSizeChange();
  void StyleButtonClick(int button, DWORD effect);
  void BulletsButtonClick();
  void AlignClick(WORD alignment);

  store::Database& db_;
  const store::Settings& settings_;
  ClipViewerHost& host_;
  std::unique_ptr<TextTools> textTools_;
  std::unique_ptr<SpellCheck> spellCheck_;

  HWND tc1_ = nullptr;
  HWND EditBar_ = nullptr;
  HWND FontName_ = nullptr;
  HWND FontSize_ = nullptr;
  HWND UpDown1_ = nullptr;
  HWND EditView_ = nullptr;
  HWND memoComments_ = nullptr;  // the one of the two below that holds the notes
  HWND memoWrapped_ = nullptr;
  HWND memoUnwrapped_ = nullptr;  // for notes too long to wrap in good time
  std::unique_ptr<ImageView> ImageView_;
  ui::UniqueFont commentsFont_;
  ui::UniqueBitmap barGlyphs_;          // pictures of the bar's buttons
  ui::ComPtr<IDropTarget> dropTarget_;  // registered for EditView while it lives

  bool editBarShown_ = true;
  bool editorFocused_ = false;
  bool ToolbarSync = false;  // the bar is being set from the selection
  bool wordWrap_ = true;
  bool fullPane_ = false;
  bool clipShown_ = false;
  // The clip whose notes the memo holds and, with TextClipLoaded, whose text
  // the editor holds; a write-back goes only to that clip.
  std::int64_t shownClipId_ = 0;
  std::string shownClipType_;
  struct KnownClip {
    std::int64_t id = 0;
    store::Bytes payload;
    std::string notes;
  };
  KnownClip known_;  // KnowStoredClip
  bool TextClipLoaded = false;
  ui::RichBytes reformatBackup_;  // the content before the last Reformat, while marked
  std::string HoveredUrl;
  bool handCursor_ = false;
  std::wstring tip_;  // the tooltip text handed out last
};

}  // namespace browse::win
