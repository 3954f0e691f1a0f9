#include "browse/win/clip_viewer.h"

#include <commctrl.h>
#include <richedit.h>
#include <windowsx.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "browse/viewer.h"
#include "browse/win/edit_bar.h"
#include "browse/win/image_viewer.h"
#include "browse/win/spell_check.h"
#include "browse/win/text_tools.h"
#include "capture/clip_storage.h"
#include "platform/win/file_system.h"
#include "store/clip_repository.h"
#include "text/lines.h"
#include "text/win/wide.h"
#include "ui/dialogs.h"
#include "ui/dpi.h"
#include "ui/gdi.h"
#include "ui/rich_edit.h"

namespace browse::win {
namespace {

enum ControlId {
  idTabs = 1,
  idEditBar,
  idFontName,
  idFontSize,
  idUpDown,
  idEditView,
  idComments,
  idImageView,
  idCommentsUnwrapped
};

// Sizes at 96 DPI.
constexpr int kBarHeight = 28;
constexpr int kFontNameWidth = 150;
constexpr int kFontSizeWidth = 26;
constexpr int kUpDownWidth = 16;
// Heights are sent in twips, 20 to a point: 1638 points make 32760, while 1639 would pass 32767.
constexpr int kMaxPointSize = 1638;  // the rich edit's largest size
constexpr wchar_t kDropFormat[] = L"MyDragDrop Format";

// Reads the window's own style bit. IsWindowVisible would also ask the parents, and a page would
// then count as hidden whenever the main window is.
bool Shown(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0; }

// On return dwMask names the attributes that are the same throughout the selection; a value whose
// bit is missing there is mixed and must not be shown as the selection's.
CHARFORMAT2W SelectionFormat(HWND edit) {
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  return format;
}

// The format comes by value so that cbSize can be filled in here. Only attributes named in its
// dwMask change; the scope picks the selection, the whole text or the control's default.
void SetFormat(HWND edit, WPARAM scope, CHARFORMAT2W format) {
  format.cbSize = sizeof format;
  SendMessageW(edit, EM_SETCHARFORMAT, scope, reinterpret_cast<LPARAM>(&format));
}

PARAFORMAT2 ParagraphFormat(HWND edit) {
  PARAFORMAT2 format{};
  format.cbSize = sizeof format;
  SendMessageW(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
  return format;
}

void SetParagraphFormat(HWND edit, PARAFORMAT2 format) {
  format.cbSize = sizeof format;
  SendMessageW(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
}

// The text of one editor line, without its line break.
std::wstring LineText(HWND edit, LRESULT line) {
  // EM_LINELENGTH wants a character index, not a line number, so the line's start is looked up
  // first.
  const LRESULT start = SendMessageW(edit, EM_LINEINDEX, line, 0);
  const LRESULT length = SendMessageW(edit, EM_LINELENGTH, start, 0);
  // At least two characters: the first one doubles as the room count for EM_GETLINE, and an empty
  // line would otherwise leave too little. Length 0 gives 2, length 10 gives 11.
  std::wstring text(static_cast<std::size_t>(std::max<LRESULT>(length, 1)) + 1, L'\0');
  text[0] = static_cast<wchar_t>(text.size());  // EM_GETLINE reads the room from here
  const LRESULT copied =
      SendMessageW(edit, EM_GETLINE, line, reinterpret_cast<LPARAM>(text.data()));
  // EM_GETLINE writes no terminator, so its count sets the length, held between 0 and the line's
  // own length; a break that still came along is stripped next.
  text.resize(static_cast<std::size_t>(std::clamp<LRESULT>(copied, 0, length)));
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
  return text;
}

// A family can be reported several times, once for each character set, and the set behind the
// pointer keeps one of each name. Returning nonzero lets the enumeration go on.
int CALLBACK AddFontFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM faces) {
  // "@" faces are the vertical variants of the same fonts.
  if (font->lfFaceName[0] != L'@')
    reinterpret_cast<std::set<std::wstring>*>(faces)->insert(font->lfFaceName);
  return 1;
}

// A drop target that takes part in a drag but ignores the drop. DragEnter tests the data for the
// program's own format and stores the answer in accepted_, because DragOver gets no data object to
// test. For the own format the effect stays as the caller passed it, so the pointer doesn't show a
// refusal; for others it becomes none.
class EditorDropTarget final : public IDropTarget {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
      *object = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    // Registering a format name that exists already returns the existing id, so this yields the
    // same number the drag source got for that name.
    FORMATETC own{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(kDropFormat)), nullptr,
                  DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    accepted_ = own.cfFormat != 0 && data && data->QueryGetData(&own) == S_OK;
    if (!accepted_) *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    if (!accepted_) *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    accepted_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    // Nothing is done with a drop, not even with the own format.
    accepted_ = false;
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }

 private:
  // The count starts at one, and that reference belongs to whoever called new.
  ULONG references_ = 1;
  bool accepted_ = false;
};

}  // namespace

// The caller owns the one reference the new object starts with and must release it.
IDropTarget* NewEditorDropTarget() { return new EditorDropTarget; }

// ---- Creation and layout -------------------------------------------------------

ClipViewer::ClipViewer(store::Database& db, const store::Settings& settings, ClipViewerHost& host,
                       HWND parent, bool browserTab, int controlId)
    : db_(db), settings_(settings), host_(host) {
  // The library registers the rich edit window class, so it must be loaded before CreateControls
  // makes the editor.
  ui::LoadRichEditLibrary();
  // Created with no size; the WM_SIZE of a later placement runs LayoutControls.
  // WS_EX_CONTROLPARENT lets dialog keyboard navigation reach the controls inside.
  Create(L"TClipViewer", WS_EX_CONTROLPARENT, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, L"", 0, 0, 0,
         0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)));
  CreateControls(browserTab);
  // The tools come after the controls. Notifications sent while the controls are being made
  // therefore find spellCheck_ null, which EditViewChange and ResetEditor test for.
  textTools_ = std::make_unique<TextTools>(*this, settings_);
  spellCheck_ = std::make_unique<SpellCheck>(
      *this, settings_, [&host] { return host.DataFolder(); }, &OpenDictionaryBesideProgram);
}

ClipViewer::~ClipViewer() {
  textTools_.reset();  // an open dialog notifies this window
  spellCheck_.reset();
  // Destroyed here, while the members still exist, since WM_DESTROY needs EditView_ in
  // HandleMessage.
  Destroy();
}

void ClipViewer::CreateControls(bool browserTab) {
  HWND self = Handle();
  const auto guiFont = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
  tc1_ = ui::CreateChild(WC_TABCONTROLW, L"", WS_VISIBLE | WS_CLIPSIBLINGS, 0, self, idTabs);
  SendMessageW(tc1_, WM_SETFONT, guiFont, FALSE);
  AddTab(L"Clip");
  AddTab(L"Comments");
  if (browserTab) AddWebBrowserTab();

  FontName_ = ui::CreateChild(WC_COMBOBOXW, L"",
                              WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, 0,
                              self, idFontName);
  FontSize_ = ui::CreateChild(WC_EDITW, L"", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                              WS_EX_CLIENTEDGE, self, idFontSize);
  UpDown1_ = ui::CreateChild(UPDOWN_CLASSW, L"",
                             WS_VISIBLE | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0,
                             self, idUpDown);
  SendMessageW(UpDown1_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(FontSize_), 0);
  SendMessageW(UpDown1_, UDM_SETRANGE32, 1, kMaxPointSize);
  for (HWND control : {FontName_, FontSize_}) SendMessageW(control, WM_SETFONT, guiFont, FALSE);
  FillFontNames();
  EditBar_ = CreateEditBar(self, idEditBar, barGlyphs_);

  EditView_ = ui::CreateChild(MSFTEDIT_CLASS, L"",
                              WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                                  ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL | ES_WANTRETURN,
                              WS_EX_CLIENTEDGE, self, idEditView);
  ui::SetTextMode(EditView_, true);
  SetFormat(EditView_, SCF_DEFAULT, PlainTextFormat());
  SendMessageW(EditView_, EM_SETEVENTMASK, 0, ENM_SELCHANGE | ENM_CHANGE | ENM_PROTECTED);
  SetWindowSubclass(EditView_, EditViewProc, 1, reinterpret_cast<DWORD_PTR>(this));
  // Nothing may be dropped on the editor: its own target goes, and one that
  // refuses everything takes its place. Without OLE there is no dragging to
  // refuse, so a failed registration is not reported.
  RevokeDragDrop(EditView_);
  *dropTarget_.Put() = NewEditorDropTarget();
  RegisterDragDrop(EditView_, dropTarget_.Get());

  const DWORD memoStyle = WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
  memoWrapped_ = ui::CreateChild(WC_EDITW, L"", memoStyle, WS_EX_CLIENTEDGE, self, idComments);
  memoUnwrapped_ = ui::CreateChild(WC_EDITW, L"", memoStyle | WS_HSCROLL | ES_AUTOHSCROLL,
                                   WS_EX_CLIENTEDGE, self, idCommentsUnwrapped);
  memoComments_ = memoWrapped_;
  ImageView_ = std::make_unique<ImageView>(self, idImageView);

  // The pages lie over the tab control's display area, above it.
  SetWindowPos(tc1_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  LayoutControls();
  EditViewSelectionChange();
}

void ClipViewer::AddTab(const wchar_t* caption) {
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<wchar_t*>(caption);
  SendMessageW(tc1_, TCM_INSERTITEMW, SendMessageW(tc1_, TCM_GETITEMCOUNT, 0, 0),
               reinterpret_cast<LPARAM>(&item));
}

void ClipViewer::AddWebBrowserTab() { AddTab(L"Web Browser"); }

void ClipViewer::RemoveWebBrowserTab() {
  if (!WebBrowserExists()) return;
  // Asked before the deletion, after which the current tab can no longer be 2.
  const bool wasShown = CurrentTab() == 2;
  SendMessageW(tc1_, TCM_DELETEITEM, 2, 0);
  if (wasShown) SelectClipTab();
}

void ClipViewer::FillFontNames() {
  std::set<std::wstring> faces;
  LOGFONTW all{};
  all.lfCharSet = DEFAULT_CHARSET;
  ui::ScreenDc screen;
  EnumFontFamiliesExW(screen.Get(), &all, AddFontFace, reinterpret_cast<LPARAM>(&faces), 0);
  for (const std::wstring& face : faces)
    SendMessageW(FontName_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
}

void ClipViewer::LayoutControls() {
  if (!ImageView_) return;  // still being created
  const RECT client = ui::ClientRect(Handle());
  ui::MoveTo(tc1_, 0, 0, client.right, client.bottom);
  RECT page = client;
  SendMessageW(tc1_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
  const int width = page.right - page.left;
  int top = page.top;
  if (editBarShown_) {
    const ui::Dpi dpi = ui::Dpi::Of(Handle());
    int x = page.left;
    const int y = top + dpi.Scale(2);
    const int height = dpi.Scale(kBarHeight - 4);
    // The name box's height includes its drop-down list.
    ui::MoveTo(FontName_, x, y, dpi.Scale(kFontNameWidth), dpi.Scale(300));
    x += dpi.Scale(kFontNameWidth + 4);
    ui::MoveTo(FontSize_, x, y, dpi.Scale(kFontSizeWidth), height);
    x += dpi.Scale(kFontSizeWidth);
    ui::MoveTo(UpDown1_, x, y, dpi.Scale(kUpDownWidth), height);
    x += dpi.Scale(kUpDownWidth + 4);
    ui::MoveTo(EditBar_, x, top, page.right - x, dpi.Scale(kBarHeight));
    top += dpi.Scale(kBarHeight);
  }
  ui::MoveTo(EditView_, page.left, top, width, page.bottom - top);
  ui::MoveTo(ImageView_->Handle(), page.left, top, width, page.bottom - top);
  for (HWND memo : {memoWrapped_, memoUnwrapped_})
    ui::MoveTo(memo, page.left, page.top, width, page.bottom - page.top);
  host_.PlaceWebBrowser(page);
}

HWND ClipViewer::ImageViewWindow() const { return ImageView_->Handle(); }
HWND ClipViewer::ImageViewerWindow() const { return ImageView_->ImageViewer(); }

int ClipViewer::CurrentTab() const {
  return static_cast<int>(SendMessageW(tc1_, TCM_GETCURSEL, 0, 0));
}

bool ClipViewer::WebBrowserExists() const {
  // The "Web Browser" tab is there exactly when the browser could be made.
  return SendMessageW(tc1_, TCM_GETITEMCOUNT, 0, 0) > 2;
}

bool ClipViewer::EditorVisible() const { return Shown(EditView_); }
bool ClipViewer::CommentsVisible() const { return Shown(memoComments_); }
bool ClipViewer::ImageVisible() const { return Shown(ImageView_->Handle()); }

void ClipViewer::ShowPage(HWND page, bool visible) {
  ShowWindow(page, visible ? SW_SHOW : SW_HIDE);
}

void ClipViewer::ShowEditBar(bool visible) {
  if (visible == editBarShown_) return;
  // Set before LayoutControls, which reads it to decide whether the editor gives up room for the
  // bar.
  editBarShown_ = visible;
  for (HWND control : {FontName_, FontSize_, UpDown1_, EditBar_}) ShowPage(control, visible);
  LayoutControls();
}

// ---- Settings ----------------------------------------------------------------------

void ClipViewer::ApplySettings() {
  ui::UniqueFont commentsFont = ui::MakeFont(settings_.commentFont, settings_.commentSize);
  for (HWND memo : {memoWrapped_, memoUnwrapped_})
    SendMessageW(memo, WM_SETFONT, reinterpret_cast<WPARAM>(commentsFont.Get()), TRUE);
  commentsFont_ = std::move(commentsFont);  // the old font goes once the memo has let it go
  SetFormat(EditView_, SCF_DEFAULT, PlainTextFormat());

  wordWrap_ = settings_.wordWrap;
  SetEditorWrap(wordWrap_);
  ImageView_->SetMode(ImageModeFromSetting(settings_.imageScale));
  spellCheck_->ApplySettings();
}

CHARFORMAT2W ClipViewer::PlainTextFormat() const {
  // Plain text and new typing take the plain text clip font, in black and
  // unprotected; the control's own default is the bold system font.
  CHARFORMAT2W plain = ui::PlainCharFormat(settings_.defFont, settings_.defSize);
  // A bit named in the mask but absent from the effects is switched off; this is how the format
  // lifts protection.
  plain.dwMask |= CFM_PROTECTED;
  return plain;
}

void ClipViewer::SetEditorWrap(bool wrap) {
  // A line width of 1 means no wrapping; 0 wraps at the window's edge.
  SendMessageW(EditView_, EM_SETTARGETDEVICE, 0, wrap ? 0 : 1);
  ShowScrollBar(EditView_, SB_HORZ, !wrap);
  ShowScrollBar(EditView_, SB_VERT, TRUE);
}

void ClipViewer::mnuWordWrapClick() {
  wordWrap_ = !wordWrap_;
  // The choice is stored at once, while wordWrap_ holds the state in use here; ApplySettings later
  // takes it from the settings again.
  store::WriteFlag(db_, &store::Settings::wordWrap, wordWrap_);
  SetEditorWrap(wordWrap_);
}

void ClipViewer::FullPaneView1Click() {
  fullPane_ = !fullPane_;
  host_.FullPaneChanged();
}

// ---- Showing a clip ------------------------------------------------------------------

void ClipViewer::ShowSelectedClip(bool dragInProgress) {
  if (dragInProgress) {
    clipShown_ = false;
    host_.CommandStatesChanged();
    return;
  }
  const std::optional<ViewerRow> row = host_.SelectedRow();
  if (!row) {
    ShowNothing();
    return;
  }
  // An edit in progress belongs to the clip shown until now.
  if (editorFocused_) WriteBackEditor();
  KnownClip known = std::exchange(known_, KnownClip{});
  const bool isKnown = known.id != 0 && known.id == row->id;
  const store::Bytes payload =
      isKnown ? std::move(known.payload) : store::ReadPayload(db_, row->id);
  shownClipId_ = row->id;
  shownClipType_ = row->type;
  if (!store::IsImageType(row->type)) {
    if (!CommentsVisible()) {
      ShowPage(ImageView_->Handle(), false);
      ShowPage(EditView_, true);
    }
    // Only the start of a big text is shown, read-only: an edit of it must
    // never replace the whole clip.
    const std::optional<std::string> start = browse::ShownStartOfBigText(
        std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
    LoadEditor(start ? store::Bytes(start->begin(), start->end()) : payload);
    SendMessageW(EditView_, EM_SETREADONLY, start.has_value(), 0);
    TextClipLoaded = !start;
  } else {
    TextClipLoaded = false;
    // A payload that is no picture leaves the viewer as it was; no message.
    if (store::KindOfType(row->type) == store::ClipKind::Bitmap)
      ImageView_->LoadBitmapFile(payload);
    else
      ImageView_->LoadMetafile(payload);
    if (!CommentsVisible()) {
      ShowPage(ImageView_->Handle(), true);
      ShowPage(EditView_, false);
    }
  }
  SelectClipTab();
  ShowNotes(isKnown ? known.notes : store::ReadClipNotes(db_, row->id));
  clipShown_ = true;
  host_.CommandStatesChanged();
}

void ClipViewer::ShowSelection(bool dragInProgress) {
  const std::optional<ViewerRow> row = host_.SelectedRow();
  if (!row) {
    if (shownClipId_ != 0 || clipShown_) ShowNothing();
    return;
  }
  if (clipShown_ && row->id == shownClipId_) return;
  ShowSelectedClipKeepingTab(dragInProgress);
}

void ClipViewer::ShowNothing() {
  // An edit in progress still belongs to the clip shown until now.
  if (editorFocused_) WriteBackEditor();
  ClearForCategoryChange();
}

void ClipViewer::ShowSelectedClipKeepingTab(bool dragInProgress) {
  // Remembered first, because ShowSelectedClip switches to the Clip tab. Tab 0 then needs no more
  // work.
  const int tab = CurrentTab();
  ShowSelectedClip(dragInProgress);
  if (tab > 0) {
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so code that moves the tab has to call tc1Change
    // itself.
    SendMessageW(tc1_, TCM_SETCURSEL, tab, 0);
    tc1Change(false);
  }
}

void ClipViewer::ShowNotes(std::string_view notes) {
  HWND memo = browse::WrapComments(notes) ? memoWrapped_ : memoUnwrapped_;
  SetWindowTextW(memo, Widen(notes).c_str());
  if (memo == memoComments_) return;
  // The memo that goes tells no write-back when it loses the focus: its
  // notification no longer comes from memoComments_.
  HWND old = std::exchange(memoComments_, memo);
  if (Shown(old)) {
    ShowPage(memo, true);
    if (GetFocus() == old) SetFocus(memo);
  }
  ShowPage(old, false);
  SetWindowTextW(old, L"");
}

// Empties the editor in steps that depend on their order: protection off, text out, plain format
// on, undo history gone. It doesn't touch TextClipLoaded; a caller that loads no new text has to
// clear it.
void ClipViewer::ResetEditor() {
  // Protected text could not be cleared.
  CHARFORMAT2W unprotected{};
  unprotected.dwMask = CFM_PROTECTED;
  SetFormat(EditView_, SCF_ALL, unprotected);
  SetWindowTextW(EditView_, L"");
  SetFormat(EditView_, SCF_ALL, PlainTextFormat());
  // Undo must not bring back the text of another clip.
  SendMessageW(EditView_, EM_EMPTYUNDOBUFFER, 0, 0);
  if (spellCheck_) spellCheck_->EditorReset();
}

void ClipViewer::LoadEditor(const std::vector<std::uint8_t>& payload) {
  // Drawing is off while the old text goes and the new one comes, which avoids flicker. Every path
  // must reach the TRUE below, or the editor stays unpainted.
  SendMessageW(EditView_, WM_SETREDRAW, FALSE, 0);
  ResetEditor();
  // Empty, the editor needs no vertical bar, and the control then shows one
  // exactly when the clip does not fit; a bar shown by SetEditorWrap would
  // stay for a clip that fits.
  ShowScrollBar(EditView_, SB_VERT, FALSE);
  ui::LoadRtf(EditView_, payload);
  // Loading can itself be undone, so the history is emptied a second time, after the load.
  SendMessageW(EditView_, EM_EMPTYUNDOBUFFER, 0, 0);
  SendMessageW(EditView_, EM_SETSEL, 0, 0);
  SendMessageW(EditView_, WM_SETREDRAW, TRUE, 0);
  // The scroll bars changed while drawing was off: the frame is drawn again too.
  RedrawWindow(EditView_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  // A backup from a reformat belongs to the previous text and must not be restored over this one.
  ForgetReformat();
}

bool ClipViewer::TextToolsApply() const {
  return shownClipId_ != 0 && !store::IsImageType(shownClipType_);
}

bool ClipViewer::CopyCutApply() const {
  // With the focus in the editor, Copy and Cut need selected text there; elsewhere a selected row
  // in the list is enough.
  return editorFocused_ ? !SelectionEmpty() : host_.SelectedRow().has_value();
}

void ClipViewer::ShowBarStates() {
  // These are the four buttons that OnBarButton passes on to the host, so the host also says
  // whether they are enabled.
  for (int id : {tbEVFont, tbEVFullScr, tbReformat, tbSpellCheck}) {
    const bool enabled = EditorVisible() && host_.CommandEnabled(id);
    SendMessageW(EditBar_, TB_ENABLEBUTTON, id, MAKELONG(enabled, 0));
  }
}

// ---- Tabs ---------------------------------------------------------------------------------

void ClipViewer::tc1Change(bool raisedByTabControl) {
  ShowTabPages(raisedByTabControl);
  host_.CommandStatesChanged();
}

void ClipViewer::ShowTabPages(bool raisedByTabControl) {
  const int tab = CurrentTab();
  if (tab == 2) {
    host_.ShowWebBrowser(true);
    // Made on this first showing, the browser may have failed and taken
    // its tab away; the Clip tab is shown then.
    if (CurrentTab() != 2) return;
    for (HWND page : {ImageView_->Handle(), EditView_, memoComments_}) ShowPage(page, false);
    ShowEditBar(false);
    return;
  }
  host_.ShowWebBrowser(false);
  if (tab == 1) {
    ShowPage(ImageView_->Handle(), false);
    ShowPage(EditView_, false);
    ShowPage(memoComments_, true);
    ShowEditBar(false);
    return;
  }
  // The page of the clip the viewer holds, which may already differ from
  // the list's selection while the list changes.
  const bool image = shownClipId_ != 0 && store::IsImageType(shownClipType_);
  if (shownClipId_ == 0) {
    ResetEditor();
    TextClipLoaded = false;
  }
  ShowPage(memoComments_, false);
  ShowPage(ImageView_->Handle(), image);
  ShowPage(EditView_, !image);
  ShowEditBar(!image);
  if (raisedByTabControl && host_.SelectedRow()) ShowSelectedClip(false);
}

void ClipViewer::SelectClipTab() {
  SendMessageW(tc1_, TCM_SETCURSEL, 0, 0);
  tc1Change(false);
}

void ClipViewer::SelectCommentsTab() {
  SendMessageW(tc1_, TCM_SETCURSEL, 1, 0);
  tc1Change(false);
}

void ClipViewer::SelectWebBrowserTab() {
  if (!WebBrowserExists()) return;
  SendMessageW(tc1_, TCM_SETCURSEL, 2, 0);
  tc1Change(false);
}

void ClipViewer::ToggleClipComments1Click() {
  // From the clip to the comments; from the comments or the browser back to the clip.
  SendMessageW(tc1_, TCM_SETCURSEL, CurrentTab() == 0 ? 1 : 0, 0);
  tc1Change(false);
}

void ClipViewer::KnowStoredClip(std::int64_t id, store::Bytes payload, std::string notes) {
  known_ = KnownClip{id, std::move(payload), std::move(notes)};
}

void ClipViewer::ClearForCategoryChange() {
  known_ = KnownClip{};
  ResetEditor();
  TextClipLoaded = false;
  shownClipId_ = 0;
  shownClipType_.clear();
  clipShown_ = false;
  ShowNotes("");
  SelectClipTab();  // hides the picture; the commands take their states
}

// ---- Write-back ---------------------------------------------------------------------------

void ClipViewer::EditViewExit() {
  if (ImageVisible()) return;
  handCursor_ = false;
  // Cleared first, so that a failing write cannot leave it set.
  editorFocused_ = false;
  WriteBackEditor();
}

// The edit goes to the clip the editor holds. The list's selection may
// already have moved on when the editor loses the focus to a click in the
// list, and the text must not land in the newly selected clip.
void ClipViewer::WriteBackEditor() {
  if (!TextClipLoaded || shownClipId_ == 0) return;
  if (!db_.IsOpen()) return;  // the window is closing
  const store::Bytes rtf = ui::SaveRtf(EditView_);
  platform::win::WinFileSystem files;
  // The edited text can change the clip's type, so it is worked out anew from the old type and the
  // lines. The lambda supplies the file check, which keeps WrittenBackType itself apart from the
  // file system.
  const std::string type =
      WrittenBackType(shownClipType_, text::TextLines(ui::GetPlainText(EditView_)),
                      [&files](const std::string& path) { return files.FileExists(path); });
  store::WriteBackClip(db_, shownClipId_, rtf, type);
  // Kept up to date because the next write-back starts from this type and TextToolsApply reads it.
  shownClipType_ = type;
  host_.ClipWrittenBack(shownClipId_);
}

void ClipViewer::memoCommentsExit() {
  if (shownClipId_ == 0 || !db_.IsOpen()) return;
  store::SetClipNotes(db_, shownClipId_, ui::WindowText(memoComments_));
}

void ClipViewer::NotesChanged(std::int64_t clipId) {
  if (clipId == 0 || clipId != shownClipId_) return;
  ShowNotes(store::ReadClipNotes(db_, clipId));
}

// ---- Undo -----------------------------------------------------------------------------------

void ClipViewer::mnuUndoClick() { SendMessageW(EditView_, EM_UNDO, 0, 0); }

// Undoes a reformat by loading the saved rich text from before it; in other cases the control's
// own undo is used. The mark is up only until the next change, so typing after a reformat is
// undone the normal way.
void ClipViewer::Undo1Click() {
  if (!ReformatUndoMark) {
    mnuUndoClick();
    return;
  }
  // Moved out first: emptying and loading the editor can raise EN_CHANGE, and EditViewChange then
  // calls ForgetReformat, which throws the backup away.
  const ui::RichBytes before = std::move(reformatBackup_);
  ResetEditor();
  ui::LoadRtf(EditView_, before);
  ForgetReformat();
}

// To be called once the reformatted text is in the editor. An EN_CHANGE arriving after this call
// would clear the mark and the backup again.
void ClipViewer::ReformatDone(ui::RichBytes before) {
  reformatBackup_ = std::move(before);
  ReformatUndoMark = true;
}

void ClipViewer::ForgetReformat() {
  ReformatUndoMark = false;
  reformatBackup_ = ui::RichBytes();
}

// ---- Editor commands ------------------------------------------------------------------------

bool ClipViewer::SelectionEmpty() const {
  CHARRANGE range{};
  SendMessageW(EditView_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  return range.cpMin == range.cpMax;
}

void ClipViewer::CopySelection() { SendMessageW(EditView_, WM_COPY, 0, 0); }
void ClipViewer::CutSelection() { SendMessageW(EditView_, WM_CUT, 0, 0); }

void ClipViewer::PasteIntoVisible() {
  if (EditorVisible()) SendMessageW(EditView_, WM_PASTE, 0, 0);
  if (CommentsVisible()) SendMessageW(memoComments_, WM_PASTE, 0, 0);
}

void ClipViewer::SetReadOnly(bool readOnly) {
  for (HWND edit : {EditView_, memoWrapped_, memoUnwrapped_})
    SendMessageW(edit, EM_SETREADONLY, readOnly, 0);
}

ui::UniqueBitmap ClipViewer::PictureAsBitmap() const { return ImageView_->AsBitmap(); }

void ClipViewer::mnuFontClick() {
  if (!EditorVisible()) return;
  const CHARFORMAT2W current = SelectionFormat(EditView_);
  ui::FontChoice choice;
  choice.face = Narrow(current.szFaceName);
  // The height is in twips, so 240 becomes 12 points; on the way back 12 becomes 240.
  choice.points = current.yHeight / 20;
  choice.bold = (current.dwEffects & CFE_BOLD) != 0;
  choice.italic = (current.dwEffects & CFE_ITALIC) != 0;
  choice.underline = (current.dwEffects & CFE_UNDERLINE) != 0;
  choice.strikeOut = (current.dwEffects & CFE_STRIKEOUT) != 0;
  choice.color = current.crTextColor;
  if (ui::ChooseFontDialog(GetAncestor(Handle(), GA_ROOT), choice)) {
    CHARFORMAT2W chosen{};
    // Every attribute named here is applied to the whole selection, so one that was mixed before
    // comes out uniform after OK.
    chosen.dwMask =
        CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_COLOR;
    ui::CopyFaceName(Widen(choice.face), chosen.szFaceName);
    chosen.yHeight = choice.points * 20;
    chosen.dwEffects = (choice.bold ? CFE_BOLD : 0) | (choice.italic ? CFE_ITALIC : 0) |
                       (choice.underline ? CFE_UNDERLINE : 0) |
                       (choice.strikeOut ? CFE_STRIKEOUT : 0);
    chosen.crTextColor = choice.color;
    SetFormat(EditView_, SCF_SELECTION, chosen);
  }
  SelectClipTab();
  SetFocus(EditView_);
}

// ---- Editor events --------------------------------------------------------------------------

void ClipViewer::EditViewEnter() {
  // Set before the host is told, since CopyCutApply reads it to choose between the editor and the
  // list.
  editorFocused_ = true;
  host_.CommandStatesChanged();  // Copy and Cut now follow the editor's selection
}

void ClipViewer::EditViewChange() {
  // Any change after a reformat makes its backup out of date.
  ForgetReformat();
  if (spellCheck_) spellCheck_->EditorChanged();  // none while the controls are made
}

void ClipViewer::EditViewSelectionChange() {
  // Filling the size box below raises EN_CHANGE at once. Without the flag, FontSizeChange would
  // treat that as a user's choice and format the selection that is only being displayed.
  ui::FlagScope sync(ToolbarSync);
  const CHARFORMAT2W format = SelectionFormat(EditView_);
  // A style counts as on only when the whole selection has it; a selection that is half bold
  // leaves the button up.
  auto styled = [&format](DWORD style) {
    return (format.dwMask & style) != 0 && (format.dwEffects & style) != 0;
  };
  SendMessageW(EditBar_, TB_CHECKBUTTON, BoldButton, styled(CFE_BOLD));
  SendMessageW(EditBar_, TB_CHECKBUTTON, ItalicButton, styled(CFE_ITALIC));
  SendMessageW(EditBar_, TB_CHECKBUTTON, UnderlineButton, styled(CFE_UNDERLINE));
  const PARAFORMAT2 paragraph = ParagraphFormat(EditView_);
  SendMessageW(EditBar_, TB_CHECKBUTTON, BulletsButton, paragraph.wNumbering == PFN_BULLET);

  // A selection of 240 twips shows 12; one that mixes 10 and 12 points shows an empty box.
  SetWindowTextW(FontSize_,
                 (format.dwMask & CFM_SIZE) ? std::to_wstring(format.yHeight / 20).c_str() : L"");
  const LRESULT face = (format.dwMask & CFM_FACE)
                           ? SendMessageW(FontName_, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(format.szFaceName))
                           : CB_ERR;
  // A mixed selection, or a font missing from the list, leaves the name box without a choice.
  SendMessageW(FontName_, CB_SETCURSEL, face == CB_ERR ? static_cast<WPARAM>(-1) : face, 0);

  const WORD alignment = paragraph.wAlignment;
  SendMessageW(EditBar_, TB_CHECKBUTTON, CentreAlign, alignment == PFA_CENTER);
  SendMessageW(EditBar_, TB_CHECKBUTTON, RightAlign, alignment == PFA_RIGHT);
  // Left also stands for every alignment without a button of its own, such as justified.
  SendMessageW(EditBar_, TB_CHECKBUTTON, LeftAlign,
               alignment != PFA_CENTER && alignment != PFA_RIGHT);

  const bool selected = !SelectionEmpty();
  SendMessageW(EditBar_, TB_ENABLEBUTTON, CopyButton, selected);
  SendMessageW(EditBar_, TB_ENABLEBUTTON, CutButton, selected);
  if (editorFocused_) host_.CommandStatesChanged();
}

void ClipViewer::EditViewMouseMove(POINT client) {
  POINTL point{client.x, client.y};
  const LRESULT index =
      SendMessageW(EditView_, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&point));
  const LRESULT line = SendMessageW(EditView_, EM_EXLINEFROMCHAR, 0, index);
  const LRESULT lineStart = SendMessageW(EditView_, EM_LINEINDEX, line, 0);
  // The search works on one line, so the index is made relative to it: character 120 in a line
  // starting at 100 is position 20.
  const std::optional<LineAddress> address =
      HttpAddressInLine(Narrow(LineText(EditView_, line)),
                        static_cast<std::size_t>(std::max<LRESULT>(index - lineStart, 0)));
  const bool hand = address && address->underPointer;
  // Kept even when the pointer is beside the address; EditViewMouseDown uses it only while
  // handCursor_ is set.
  if (address) HoveredUrl = address->url;
  if (hand != handCursor_) {
    handCursor_ = hand;
    SetCursor(LoadCursorW(nullptr, hand ? IDC_HAND : IDC_IBEAM));
  }
}

void ClipViewer::EditViewMouseDown() {
  if (handCursor_) host_.LaunchURL(HoveredUrl);
}

LRESULT CALLBACK ClipViewer::EditViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<ClipViewer*>(data);
  try {
    switch (msg) {
      case WM_SETCURSOR:
        if (self->handCursor_ && LOWORD(lParam) == HTCLIENT) {
          SetCursor(LoadCursorW(nullptr, IDC_HAND));
          // TRUE ends the handling, or the control would set its own cursor over the hand.
          return TRUE;
        }
        break;
      case WM_MOUSEMOVE:
        self->EditViewMouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        break;
      case WM_LBUTTONDOWN: self->EditViewMouseDown(); break;
      case WM_NCDESTROY: RemoveWindowSubclass(hwnd, EditViewProc, 1); break;
      default: break;
    }
  } catch (...) {
    // The message still goes on to the control after the report, so typing and selecting work on.
    ui::HandleCurrentException(self->Handle());
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

// ---- Toolbar actions --------------------------------------------------------------------

void ClipViewer::FontNameChange() {
  if (ToolbarSync) return;
  const LRESULT index = SendMessageW(FontName_, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return;
  // One character more than the name's length, for the terminator that CB_GETLBTEXT writes; the
  // resize below takes it off again.
  std::wstring face(
      static_cast<std::size_t>(SendMessageW(FontName_, CB_GETLBTEXTLEN, index, 0)) + 1, L'\0');
  SendMessageW(FontName_, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(face.data()));
  face.resize(wcslen(face.c_str()));
  CHARFORMAT2W format{};
  format.dwMask = CFM_FACE;
  ui::CopyFaceName(face, format.szFaceName);
  SetFormat(EditView_, SCF_SELECTION, format);
  SetFocus(EditView_);
}

void ClipViewer::FontSizeChange() {
  if (ToolbarSync) return;
  const std::optional<int> size = FontSizeFromText(ui::WindowText(FontSize_));
  // Text that gives no size, such as an emptied box, changes nothing.
  if (!size) return;
  CHARFORMAT2W format{};
  format.dwMask = CFM_SIZE;
  // A typed 2000 is held to 1638 points, which is 32760 twips.
  format.yHeight = std::min(*size, kMaxPointSize) * 20;
  SetFormat(EditView_, SCF_SELECTION, format);
  // Back to the editor, but not while the user is still typing the size.
  if (GetFocus() != FontSize_) SetFocus(EditView_);
}

void ClipViewer::StyleButtonClick(int button, DWORD style) {
  if (ToolbarSync) return;
  CHARFORMAT2W format{};
  format.dwMask = style;  // the CFM_ mask bits of bold, italic and underline equal their CFE_ bits
  // The button's checked state decides whether the style goes on or off, and the mask leaves the
  // other styles of the selection alone.
  format.dwEffects = SendMessageW(EditBar_, TB_ISBUTTONCHECKED, button, 0) ? style : 0;
  SetFormat(EditView_, SCF_SELECTION, format);
}

void ClipViewer::BulletsButtonClick() {
  if (ToolbarSync) return;
  PARAFORMAT2 format{};
  format.dwMask = PFM_NUMBERING;
  format.wNumbering = SendMessageW(EditBar_, TB_ISBUTTONCHECKED, BulletsButton, 0) ? PFN_BULLET : 0;
  SetParagraphFormat(EditView_, format);
}

void ClipViewer::AlignClick(WORD alignment) {
  if (ToolbarSync) return;
  PARAFORMAT2 format{};
  format.dwMask = PFM_ALIGNMENT;
  format.wAlignment = alignment;
  SetParagraphFormat(EditView_, format);
}

void ClipViewer::OnBarButton(int id) {
  switch (id) {
    case BoldButton: StyleButtonClick(id, CFE_BOLD); break;
    case ItalicButton: StyleButtonClick(id, CFE_ITALIC); break;
    case UnderlineButton: StyleButtonClick(id, CFE_UNDERLINE); break;
    case BulletsButton: BulletsButtonClick(); break;
    case LeftAlign: AlignClick(PFA_LEFT); break;
    case CentreAlign: AlignClick(PFA_CENTER); break;
    case RightAlign: AlignClick(PFA_RIGHT); break;
    case CutButton: CutSelection(); break;
    case CopyButton: CopySelection(); break;
    case PasteButton: SendMessageW(EditView_, WM_PASTE, 0, 0); break;
    case UndoButton: mnuUndoClick(); break;
    case tbEVSave: tbEVSaveClick(); break;
    case tbEVFont:
    case tbEVFullScr:
    case tbReformat:
    case tbSpellCheck: host_.RunCommand(id); break;
    default: break;
  }
}

// ---- Messages -----------------------------------------------------------------------------------

bool ClipViewer::OnCommand(WPARAM wParam, LPARAM lParam) {
  const auto from = reinterpret_cast<HWND>(lParam);
  const WORD code = HIWORD(wParam);
  if (from == EditView_) {
    if (code == EN_SETFOCUS)
      EditViewEnter();
    else if (code == EN_CHANGE)
      EditViewChange();
    else if (code == EN_KILLFOCUS) {
      // Runs first because it clears editorFocused_, on which the command states depend.
      EditViewExit();
      host_.CommandStatesChanged();  // Copy and Cut act on the list's clip again
    }
  } else if (from == memoComments_) {
    if (code == EN_KILLFOCUS) memoCommentsExit();
  } else if (from == FontName_) {
    if (code == CBN_SELCHANGE) FontNameChange();
  } else if (from == FontSize_) {
    if (code == EN_CHANGE) FontSizeChange();
  } else if (from == EditBar_) {
    OnBarButton(LOWORD(wParam));
  } else {
    return false;
  }
  return true;
}

bool ClipViewer::OnNotify(const NMHDR* header, LRESULT& result) {
  result = 0;
  if (header->hwndFrom == tc1_ && header->code == TCN_SELCHANGE) {
    tc1Change(true);
    return true;
  }
  if (header->hwndFrom == EditView_) {
    if (header->code == EN_SELCHANGE) EditViewSelectionChange();
    // EN_PROTECTED: changing protected text is always allowed (result 0).
    return header->code == EN_SELCHANGE || header->code == EN_PROTECTED;
  }
  // Tooltip requests come from the toolbar's tooltip window, so they are known by their code and
  // not by the sender.
  if (header->code == TTN_GETDISPINFOW) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(const_cast<NMHDR*>(header));
    // A member holds the text because the tooltip reads it through the pointer after this function
    // has returned.
    tip_ = Widen(EditBarTip(static_cast<int>(info->hdr.idFrom)));
    info->lpszText = tip_.data();
    return true;
  }
  return false;
}

bool ClipViewer::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // This number comes from a call at run time, so it can't be a case of the switch below.
  if (msg == TextTools::FindMessage()) {
    textTools_->OnDialogNotification(*reinterpret_cast<const FINDREPLACEW*>(lParam));
    result = 0;
    return true;
  }
  switch (msg) {
    // False lets the message go on to its further handling after the layout.
    case WM_SIZE: LayoutControls(); return false;
    case WM_COMMAND:
      if (!OnCommand(wParam, lParam)) return false;
      result = 0;
      return true;
    case WM_NOTIFY: return OnNotify(reinterpret_cast<const NMHDR*>(lParam), result);
    case WM_CONTEXTMENU: {
      const auto from = reinterpret_cast<HWND>(wParam);
      // The picture may be clicked in the frame or in the viewer window within it, so both handles
      // count.
      if (from != EditView_ && from != ImageView_->Handle() && from != ImageView_->ImageViewer())
        return false;
      POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (screen.x == -1 && screen.y == -1) {  // from the keyboard: at the control's corner
        RECT rect{};
        GetWindowRect(from, &rect);
        screen = POINT{rect.left, rect.top};
      }
      host_.ShowViewerMenu(screen);
      result = 0;
      return true;
    }
    // A parent gets WM_DESTROY before its children are destroyed, so the editor still exists here
    // and its drop target can be released in time.
    case WM_DESTROY: RevokeDragDrop(EditView_); return false;
    default: return false;
  }
}

}  // namespace browse::win
