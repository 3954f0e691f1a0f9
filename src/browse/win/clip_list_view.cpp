/*
 * Runs an owner-data list view whose control stores no rows: each text, icon and name it needs is
 * asked for through HandleNotify and answered from rows_. The control keeps selection and focus by
 * index, so changes to the rows first read those indexes, work out the new ones, change rows_,
 * then put the state back through ApplySelection. quietDepth_ is raised around such steps so that
 * onSelectionChange does not fire for them. Row height is steered through the image list's height,
 * and links are drawn in custom draw with an underlined copy of the list font. A small locale
 * reader supplies the date formats.
 */
#include "browse/win/clip_list_view.h"

#include <windowsx.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "text/win/wide.h"
#include "ui/dpi.h"
#include "ui/gdi.h"

namespace browse {

namespace {

constexpr UINT_PTR kSubclassId = 0x5354;  // any value unique on this control
// At 96 DPI; the image list's height sets the row height.
constexpr int kIconSize = 16;  // the row icons are drawn for this square
constexpr int kRowHeight = 19;
// The fill colour around the pictures, which ImageList_AddMasked turns transparent. None of the
// drawing functions below may use it, or those pixels would vanish from the icon.
constexpr COLORREF kMaskColor = RGB(255, 0, 255);
constexpr int kFindBlock = 1024;  // names read at once while typing looks for a row


// Draws with a pen and a brush of the given colours (brush CLR_NONE: hollow).
class Paint {
 public:
  Paint(HDC dc, COLORREF pen, COLORREF brush)
      : pen_(CreatePen(PS_SOLID, 1, pen)),
        brush_(brush == CLR_NONE ? nullptr : CreateSolidBrush(brush)),
        selectPen_(dc, pen_.Get()),
        selectBrush_(dc, brush_ ? static_cast<HGDIOBJ>(brush_.Get()) : GetStockObject(NULL_BRUSH)) {}

 private:
  // Members are destroyed in reverse order, so the two selections end before the pen and brush are
  // deleted. Declaring the handles after the selections would delete GDI objects while the DC
  // still holds them.
  ui::UniqueHandle<HGDIOBJ, ui::GdiTraits> pen_;
  ui::UniqueBrush brush_;
  ui::SelectedObject selectPen_;
  ui::SelectedObject selectBrush_;
};

void Line(HDC dc, int x1, int y1, int x2, int y2) {
  // LineTo leaves out the end point: at scale 1, a line from x 5 to 12 paints pixels 5 to 11.
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

void DrawTextIcon(HDC dc) {
  {
    Paint paint(dc, RGB(110, 110, 110), RGB(255, 255, 255));
    // Rectangle leaves out its right and bottom edge, so at scale 1 the frame covers x 3 to 13.
    // The text lines at 5 to 11 then keep a one-pixel gap on both sides.
    Rectangle(dc, 3, 0, 14, 16);
  }
  Paint paint(dc, RGB(70, 90, 140), CLR_NONE);
  for (int y : {3, 6, 9, 12}) Line(dc, 5, y, 12, y);
}

void DrawImageIcon(HDC dc) {
  {
    Paint paint(dc, RGB(80, 80, 80), RGB(150, 205, 250));
    Rectangle(dc, 0, 2, 16, 14);
  }
  {
    Paint paint(dc, RGB(220, 170, 0), RGB(255, 220, 40));
    Ellipse(dc, 10, 3, 14, 7);
  }
  // Later shapes cover earlier ones, so the hills come after the sky and the sun. Their base at y
  // 13 falls on the bottom edge of the frame, which spans y 2 to 13.
  Paint paint(dc, RGB(30, 120, 30), RGB(60, 170, 60));
  const POINT hills[] = {{1, 13}, {5, 7}, {8, 11}, {11, 8}, {15, 13}};
  Polygon(dc, hills, 5);
}

void DrawFileListIcon(HDC dc) {
  Paint paint(dc, RGB(150, 110, 20), RGB(245, 205, 90));
  Rectangle(dc, 1, 2, 7, 5);
  Rectangle(dc, 0, 4, 16, 14);
  // This second Paint lives inside the first one's scope; being declared later it ends first, so
  // the selections are undone in the right order.
  Paint lines(dc, RGB(150, 110, 20), CLR_NONE);
  Line(dc, 3, 8, 13, 8);
  Line(dc, 3, 11, 13, 11);
}

void DrawMetafileIcon(HDC dc) {
  {
    Paint paint(dc, RGB(110, 110, 110), RGB(255, 255, 255));
    Rectangle(dc, 2, 0, 14, 16);
  }
  {
    Paint paint(dc, RGB(170, 20, 20), RGB(230, 60, 60));
    Ellipse(dc, 4, 2, 10, 8);
  }
  Paint paint(dc, RGB(20, 40, 160), RGB(70, 100, 230));
  const POINT triangle[] = {{6, 14}, {11, 7}, {12, 14}};
  Polygon(dc, triangle, 3);
}

void DrawWebIcon(HDC dc) {
  {
    Paint paint(dc, RGB(20, 60, 140), RGB(80, 140, 225));
    Ellipse(dc, 0, 0, 16, 16);
  }
  {
    Paint paint(dc, RGB(30, 110, 30), RGB(70, 170, 70));
    const POINT west[] = {{3, 4}, {7, 3}, {7, 8}, {5, 12}, {3, 8}};
    Polygon(dc, west, 5);
    const POINT east[] = {{9, 5}, {13, 5}, {13, 10}, {10, 12}};
    Polygon(dc, east, 4);
  }
  // The hollow brush matters here: a filled ellipse would paint over the land drawn just before.
  Paint paint(dc, RGB(20, 60, 140), CLR_NONE);
  Ellipse(dc, 5, 0, 11, 16);
  Line(dc, 1, 8, 15, 8);
}

using Draw = void (*)(HDC);
// In RowIcon order, so that IconIndex is the enum's value.
constexpr std::array<Draw, 5> kRowIcons{DrawTextIcon, DrawImageIcon, DrawFileListIcon,
                                        DrawMetafileIcon, DrawWebIcon};

std::wstring UpperWide(std::wstring s) {
  // Works in place and keeps the length. OnFindItem passes both the typed text and the names
  // through here, which makes its comparison ignore case.
  if (!s.empty()) CharUpperBuffW(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

std::wstring LocaleString(LCTYPE type) {
  wchar_t buffer[128];
  const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 128);
  // The returned length counts the closing null: 0 means failure and 1 an empty value, and both
  // give an empty string. A separator ":" returns 2, so one character is kept.
  return length > 1 ? std::wstring(buffer, static_cast<std::size_t>(length - 1)) : std::wstring();
}

}  // namespace

// ---- WinLocaleDates ---------------------------------------------------

WinLocaleDates::WinLocaleDates() { Refresh(); }

void WinLocaleDates::Refresh() {
  // Starts from the defaults again, so a separator that cannot be read falls back to the default
  // one and not to that of the previous locale.
  settings_ = text::DateSettings();
  const std::wstring separator = LocaleString(LOCALE_STIME);
  if (!separator.empty()) settings_.timeSeparator = Narrow(separator);
  // A 24-hour locale has empty markers; "AM" and "PM" are still understood.
  settings_.amMarker = Narrow(LocaleString(LOCALE_S1159));
  settings_.pmMarker = Narrow(LocaleString(LOCALE_S2359));
  shortTimeFormat_ = LocaleString(LOCALE_SSHORTTIME);
}

text::DateSettings WinLocaleDates::StoredDateSettings() const { return settings_; }

std::optional<std::string> WinLocaleDates::ShortDateTime(const text::DateTime& when) const {
  // SYSTEMTIME covers 1601 to 30827; the parser has checked the rest.
  if (when.year < 1601 || when.year > 30827) return std::nullopt;
  // The weekday stays 0, as Windows works it out from the date. The year was checked first because
  // the cast to WORD would silently wrap a value that is too large.
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(when.year);
  st.wMonth = static_cast<WORD>(when.month);
  st.wDay = static_cast<WORD>(when.day);
  st.wHour = static_cast<WORD>(when.hour);
  st.wMinute = static_cast<WORD>(when.minute);
  st.wSecond = static_cast<WORD>(when.second);

  wchar_t date[128];
  wchar_t time[128];
  if (GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 128,
                      nullptr) <= 0) {
    return std::nullopt;
  }
  const bool haveShort = !shortTimeFormat_.empty();
  // With the locale's own short format the picture alone decides what is written, so no flag is
  // given. Without one, a null picture selects the long format and TIME_NOSECONDS removes its
  // seconds.
  if (GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, haveShort ? 0 : TIME_NOSECONDS, &st,
                      haveShort ? shortTimeFormat_.c_str() : nullptr, time, 128) <= 0) {
    return std::nullopt;
  }
  return Narrow(std::wstring(date) + L" " + time);
}

COLORREF UrlColorFromSetting(int value) {
  // Unsigned, because a system colour is stored as a negative int and the masks need its plain
  // bits. For example 0x80000005 passes the top byte test and asks GetSysColor for index 5, while
  // 16711680 is 0x00FF0000, pure blue.
  const auto bits = static_cast<std::uint32_t>(value);
  if ((bits & 0xFF000000u) == 0x80000000u) return GetSysColor(static_cast<int>(bits & 0xFFu));
  return static_cast<COLORREF>(bits & 0x00FFFFFFu);
}

// ---- ClipListView -----------------------------------------------------

ClipListView::ClipListView(HWND list) : list_(list) {
  // The style is checked before anything is created or hooked, so a throw here leaves the window
  // untouched.
  const LONG_PTR style = list ? GetWindowLongPtrW(list, GWL_STYLE) : 0;
  if (!list || (style & LVS_TYPEMASK) != LVS_REPORT || !(style & LVS_OWNERDATA)) {
    throw std::invalid_argument("the clip list needs a report list view with LVS_OWNERDATA");
  }
  ownsImages_ = (style & LVS_SHAREIMAGELISTS) != 0;
  const ui::Dpi dpi = ui::Dpi::Of(list);
  iconSize_ = dpi.Scale(kIconSize);
  rowHeight_ = dpi.Scale(kRowHeight);
  // FitRowHeight corrects imageHeight_, so a first image list must exist before it runs.
  MakeImageList(rowHeight_);
  FitRowHeight();
  MakeLinkFont();
  ListView_SetColumnWidth(list_, kColId, 0);
  // Hooked last, so that SubclassProc only ever sees an object whose images and link font have
  // been set up.
  SetWindowSubclass(list_, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

ClipListView::~ClipListView() {
  // list_ is null when the window went first; SubclassProc has then already removed itself.
  if (list_) RemoveWindowSubclass(list_, SubclassProc, kSubclassId);
  if (ownsImages_ && images_) ImageList_Destroy(images_);
}

void ClipListView::MakeImageList(int height) {
  imageHeight_ = height;
  HIMAGELIST images = ImageList_Create(iconSize_, height, ILC_COLOR24 | ILC_MASK, 5, 0);
  ui::ScreenDc screen;
  ui::UniqueMemoryDc dc(CreateCompatibleDC(screen.Get()));
  for (Draw draw : kRowIcons) {
    // Made from the screen DC, since a new memory DC holds a monochrome bitmap and a bitmap
    // compatible with it would have no colours.
    ui::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.Get(), iconSize_, height));
    {
      // The inner block ends this selection before ImageList_AddMasked runs, which needs a bitmap
      // that is not selected into any DC.
      ui::SelectedObject select(dc.Get(), bitmap.Get());
      RECT all{0, 0, iconSize_, height};
      ui::UniqueBrush mask(CreateSolidBrush(kMaskColor));
      FillRect(dc.Get(), &all, mask.Get());
      // The picture fills a square of the icon size in the middle of the taller row.
      SetViewportOrgEx(dc.Get(), 0, (height - iconSize_) / 2, nullptr);
      {
        ui::ScaledDrawing scaled(dc.Get(), kIconSize, iconSize_);
        draw(dc.Get());
      }
      // The DC is shared by all the icons: without this reset the next FillRect would start lower
      // and leave the top of its bitmap unfilled.
      SetViewportOrgEx(dc.Get(), 0, 0, nullptr);
    }
    ImageList_AddMasked(images, bitmap.Get(), kMaskColor);
  }
  HIMAGELIST previous = ListView_SetImageList(list_, images, LVSIL_SMALL);
  // The list destroys only the image list it holds at its end; our earlier
  // one is ours to free (one set by someone else is left alone).
  if (previous && previous == images_) ImageList_Destroy(previous);
  images_ = images;
}

ui::UniqueBitmap RowIconBitmap(RowIcon icon, int size, COLORREF background) {
  ui::ScreenDc screen;
  ui::UniqueMemoryDc dc(CreateCompatibleDC(screen.Get()));
  ui::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.Get(), size, size));
  // Declared after both the DC and the bitmap, so on return the selection ends while the DC still
  // exists, and the caller gets a bitmap it can select elsewhere.
  ui::SelectedObject select(dc.Get(), bitmap.Get());
  RECT all{0, 0, size, size};
  ui::UniqueBrush fill(CreateSolidBrush(background));
  FillRect(dc.Get(), &all, fill.Get());
  {
    ui::ScaledDrawing scaled(dc.Get(), kIconSize, size);
    // An icon value outside the table makes at() throw std::out_of_range instead of calling
    // through a bad pointer.
    kRowIcons.at(static_cast<std::size_t>(ClipListView::IconIndex(icon)))(dc.Get());
  }
  return bitmap;
}

int ClipListView::MeasureRowHeight() {
  // An empty owner-data list has no row to measure: lend it one for a moment.
  const bool lend = Count() == 0;
  // Changing the item count can make the control report state changes; these are not the user's
  // and must not reach onSelectionChange. rows_ stays empty meanwhile, so OnGetDispInfo turns down
  // questions about the lent row.
  ++quietDepth_;
  if (lend) ListView_SetItemCountEx(list_, 1, LVSICF_NOSCROLL);
  RECT row{};
  row.left = LVIR_BOUNDS;
  const bool measured = ListView_GetItemRect(list_, 0, &row, LVIR_BOUNDS) != FALSE;
  if (lend) ListView_SetItemCountEx(list_, 0, LVSICF_NOSCROLL);
  --quietDepth_;
  // 0 means the height could not be read, which FitRowHeight takes as a reason to stop.
  return measured ? row.bottom - row.top : 0;
}

void ClipListView::FitRowHeight() {
  // The control adds its own padding to the image height, and that padding
  // differs between implementations; size the images so the rows come out
  // at the wanted height. A font taller than the row wins.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int measured = MeasureRowHeight();
    if (measured <= 0 || measured == rowHeight_) return;
    // Shifts the image height by the error just measured. At 96 DPI, images of 19 that give rows
    // of 20 lead to 19 + 19 - 20 = 18. The lower limit keeps room for the whole icon, the upper
    // one bounds an odd measurement.
    const int wanted = std::clamp(imageHeight_ + rowHeight_ - measured, iconSize_, 2 * rowHeight_);
    // Happens when the limit is reached, as with a tall font: rows of 30 ask for less than 16, the
    // clamp returns 16 again, and another rebuild would change nothing.
    if (wanted == imageHeight_) return;
    MakeImageList(wanted);
  }
}

void ClipListView::MakeLinkFont() {
  auto font = reinterpret_cast<HFONT>(SendMessageW(list_, WM_GETFONT, 0, 0));
  // A null answer means no font was set on the control. OnCustomDraw uses the same fallback for
  // plain cells, so links and other text keep matching.
  if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  LOGFONTW logFont{};
  // On failure the earlier link font stays; if there is none yet, OnCustomDraw draws link cells as
  // plain text.
  if (!GetObjectW(font, sizeof logFont, &logFont)) return;
  logFont.lfUnderline = TRUE;
  linkFont_.Reset(CreateFontIndirectW(&logFont));
}

LRESULT CALLBACK ClipListView::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR, DWORD_PTR refData) {
  auto* self = reinterpret_cast<ClipListView*>(refData);
  // The last message a window gets. The subclass must be off before the window is gone, and the
  // null list_ tells the destructor and SelectedCount that no control is left, since this object
  // may outlive it.
  if (msg == WM_NCDESTROY) {
    RemoveWindowSubclass(hwnd, SubclassProc, kSubclassId);
    self->list_ = nullptr;
    return DefSubclassProc(hwnd, msg, wParam, lParam);
  }
  try {
    return self->OnListMessage(msg, wParam, lParam);
  } catch (...) {
    ui::HandleCurrentException(GetParent(hwnd));
    return 0;
  }
}

LRESULT ClipListView::OnListMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETCURSOR:
      // The header is a child window and passes its own WM_SETCURSOR up to the list; comparing
      // wParam keeps the hand cursor to the list's own area.
      if (reinterpret_cast<HWND>(wParam) == list_ && LOWORD(lParam) == HTCLIENT) {
        POINT point;
        if (GetCursorPos(&point) && ScreenToClient(list_, &point) && LinkAt(point)) {
          SetCursor(LoadCursorW(nullptr, IDC_HAND));
          return TRUE;
        }
      }
      break;
    case WM_SETFONT: {
      // The control must store the new font first, because MakeLinkFont reads it back with
      // WM_GETFONT and FitRowHeight measures rows laid out with it.
      const LRESULT result = DefSubclassProc(list_, msg, wParam, lParam);
      MakeLinkFont();
      FitRowHeight();
      return result;
    }
    default:
      break;
  }
  return DefSubclassProc(list_, msg, wParam, lParam);
}

bool ClipListView::HandleNotify(const NMHDR* header, LRESULT& result) {
  if (!header || header->hwndFrom != list_) return false;
  result = 0;
  switch (header->code) {
    case LVN_GETDISPINFOW:
      OnGetDispInfo(*reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(header)));
      return true;
    case LVN_ODFINDITEMW:
      result = OnFindItem(*reinterpret_cast<const NMLVFINDITEMW*>(header));
      return true;
    case LVN_ODCACHEHINT: {
      // The rows about to be drawn, made in one read of the store.
      const auto& hint = *reinterpret_cast<const NMLVCACHEHINT*>(header);
      // Negative bounds would turn into huge positions in the casts to size_t, so such a hint is
      // ignored.
      if (hint.iFrom >= 0 && hint.iTo >= hint.iFrom) {
        rows_.Load(static_cast<std::size_t>(hint.iFrom), static_cast<std::size_t>(hint.iTo));
      }
      return true;
    }
    case NM_CUSTOMDRAW:
      result = OnCustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(header)));
      return true;
    case LVN_ITEMCHANGED: {
      const auto& change = *reinterpret_cast<const NMLISTVIEW*>(header);
      // The exclusive or leaves only the bits that changed: going from focused to focused and
      // selected leaves LVIS_SELECTED, while a mere move of the focus leaves it clear and is not
      // reported.
      const bool selectionChanged =
          (change.uChanged & LVIF_STATE) && ((change.uOldState ^ change.uNewState) & LVIS_SELECTED);
      if (selectionChanged && quietDepth_ == 0 && onSelectionChange) onSelectionChange();
      return true;
    }
    // An owner-data list reports a range selected in one go, as with Shift and a click, by this
    // single notification and not row by row.
    case LVN_ODSTATECHANGED: {
      const auto& change = *reinterpret_cast<const NMLVODSTATECHANGE*>(header);
      if (((change.uOldState ^ change.uNewState) & LVIS_SELECTED) && quietDepth_ == 0 &&
          onSelectionChange) {
        onSelectionChange();
      }
      return true;
    }
    case LVN_COLUMNCLICK: {
      const auto& click = *reinterpret_cast<const NMLISTVIEW*>(header);
      if (onColumnClick) onColumnClick(click.iSubItem);
      return true;
    }
    case NM_CLICK: {
      // The parent still handles the click itself (showing the clip).
      const auto& click = *reinterpret_cast<const NMITEMACTIVATE*>(header);
      const std::optional<std::string> url = LinkAt(click.ptAction);
      // A cell counts as a link as soon as its address is not blank, so it can look like one and
      // still be refused by IsLaunchableLink.
      if (url && IsLaunchableLink(*url) && onUrlClick) onUrlClick(*url);
      return false;
    }
    default:
      return false;
  }
}

void ClipListView::OnGetDispInfo(NMLVDISPINFOW& info) const {
  LVITEMW& item = info.item;
  if (item.iItem < 0 || item.iItem >= Count()) return;
  // The reference holds only until rows_ makes other rows, so no second row may be asked for while
  // it is in use.
  const ClipRow& row = rows_.At(static_cast<std::size_t>(item.iItem));
  if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
    const std::wstring cell = Widen(CellText(row, item.iSubItem));
    // The buffer belongs to the control; a longer cell is cut to cchTextMax - 1 characters and
    // still ends in a null.
    lstrcpynW(item.pszText, cell.c_str(), item.cchTextMax);
  }
  if ((item.mask & LVIF_IMAGE) && item.iSubItem == 0) {
    item.iImage = IconIndex(RowIconOf(row));
  }
}

LRESULT ClipListView::OnFindItem(const NMLVFINDITEMW& find) const {
  // Typing in the list jumps to the next row whose name starts so.
  if (!(find.lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find.lvfi.psz) return -1;
  const std::wstring wanted = UpperWide(find.lvfi.psz);
  const int count = Count();
  if (count == 0) return -1;
  // A start equal to count is allowed: without wrapping it leaves zero steps and the answer -1,
  // with wrapping the remainder below turns it into row 0.
  const int start = std::clamp(find.iStart, 0, count);
  const bool wrap = (find.lvfi.flags & LVFI_WRAP) != 0;
  const int steps = wrap ? count : count - start;
  // A search may walk the whole list: it reads the names alone, a block at a time.
  std::vector<std::string> names;
  int namesFrom = 0;
  for (int step = 0; step < steps; ++step) {
    // With 10 rows, a start of 8 and wrapping, this visits 8, 9, then 0 to 7, each row once.
    const int index = (start + step) % count;
    // Reads a new block when the walk leaves the current one at either side; wrapping to row 0
    // lands before namesFrom. names[0] is the name of row namesFrom, which is why the index is
    // shifted below.
    if (index < namesFrom || index >= namesFrom + static_cast<int>(names.size())) {
      namesFrom = index;
      names = rows_.Names(static_cast<std::size_t>(index), kFindBlock);
    }
    const std::wstring caption = UpperWide(
        Widen(std::string(TrimBlanks(names[static_cast<std::size_t>(index - namesFrom)]))));
    const bool partial = (find.lvfi.flags & LVFI_PARTIAL) != 0;
    if (partial ? caption.compare(0, wanted.size(), wanted) == 0 : caption == wanted) return index;
  }
  return -1;
}

bool ClipListView::IsLinkCell(int item, int subItem) const {
  // The cheap tests come first, because At may have to make the row. They also spare drawing and
  // mouse moves over other columns that cost.
  if (!linksEnabled_ || subItem != kColUrl || item < 0 || item >= Count()) return false;
  return !TrimBlanks(rows_.At(static_cast<std::size_t>(item)).url).empty();
}

LRESULT ClipListView::OnCustomDraw(NMLVCUSTOMDRAW& draw) {
  switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      // The row's own colours are kept here since a link cell overwrites clrText, and the cells
      // after it in the row need the original back.
      itemText_ = draw.clrText;
      itemTextBk_ = draw.clrTextBk;
      return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
      // Every cell sets its font and colour, as the DC keeps the last ones.
      if (IsLinkCell(static_cast<int>(draw.nmcd.dwItemSpec), draw.iSubItem) && linkFont_) {
        SelectObject(draw.nmcd.hdc, linkFont_.Get());
        draw.clrText = linkColor_;
      } else {
        auto font = reinterpret_cast<HFONT>(SendMessageW(list_, WM_GETFONT, 0, 0));
        SelectObject(draw.nmcd.hdc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
        draw.clrText = itemText_;
        draw.clrTextBk = itemTextBk_;
      }
      // Tells the control that the font in the DC was changed, so that it measures and draws the
      // cell with it.
      return CDRF_NEWFONT;
    }
    default:
      return CDRF_DODEFAULT;
  }
}

std::optional<std::string> ClipListView::LinkAt(POINT client) const {
  LVHITTESTINFO hit{};
  hit.pt = client;
  // The plain hit test does not tell the column, which IsLinkCell needs. The hand cursor and the
  // click both come through here, so they agree on what is a link.
  if (SendMessageW(list_, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)) < 0)
    return std::nullopt;
  if (!(hit.flags & LVHT_ONITEM) || !IsLinkCell(hit.iItem, hit.iSubItem)) return std::nullopt;
  return rows_.At(static_cast<std::size_t>(hit.iItem)).url;
}

// ---- Rows -------------------------------------------------------------

void ClipListView::SetItemCount() {
  // LVSICF_NOSCROLL keeps the scroll position. Callers raise quietDepth_ around this and restore
  // the selection by index afterwards.
  ListView_SetItemCountEx(list_, Count(), LVSICF_NOSCROLL);
  InvalidateRect(list_, nullptr, FALSE);
}

void ClipListView::SetRows(std::vector<ClipRow> rows) {
  // Capturing by reference is fine because Refill runs the function before it returns, and it also
  // keeps the lambda copyable, as std::function demands.
  Refill([&] { rows_.Assign(std::move(rows)); });
}

void ClipListView::SetClipIds(std::vector<std::int64_t> ids, ClipRows::Loader loader,
                              ClipRows::NameLoader names) {
  Refill([&] { rows_.AssignIds(std::move(ids), std::move(loader), std::move(names)); });
}

void ClipListView::Refill(const std::function<void()>& assign) {
  // Noted before the selection is cleared, since the clearing itself is kept quiet; the callback
  // at the end then reports it once.
  const bool hadSelection = SelectedCount() > 0;
  ++quietDepth_;
  SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
  ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  // With a count of 0 the control has no row to ask about while assign replaces the contents, so
  // old indexes never meet new rows.
  ListView_SetItemCountEx(list_, 0, 0);
  assign();
  ListView_SetItemCountEx(list_, Count(), 0);
  ListView_SetSelectionMark(list_, -1);
  ListView_SetColumnWidth(list_, kColId, 0);
  if (Count() > 0) ListView_EnsureVisible(list_, 0, FALSE);
  SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
  // Turning redraw back on does not paint what changed meanwhile, so the whole area is invalidated
  // and erased.
  InvalidateRect(list_, nullptr, TRUE);
  --quietDepth_;
  // Called only after quietDepth_ is back and the new rows are in place, so the handler may read
  // or change the list.
  if (hadSelection && onSelectionChange) onSelectionChange();
}

void ClipListView::InsertRowAtTop(ClipRow row) {
  std::vector<ClipRow> rows;
  rows.push_back(std::move(row));
  InsertRowsAtTop(std::move(rows));
}

void ClipListView::InsertRowsAtTop(std::vector<ClipRow> rows) {
  if (rows.empty()) return;
  const int added = static_cast<int>(rows.size());
  // Read before the store grows, while the indexes still fit the old rows. Adding 3 rows turns a
  // selection of 0 and 4 into 3 and 7. The same clips stay selected, so no callback follows.
  std::vector<int> selected = SelectedIndexes();
  for (int& index : selected) index += added;
  int focused = FocusedIndex();
  if (focused >= 0) focused += added;
  for (ClipRow& row : rows) rows_.InsertAtTop(std::move(row));
  ++quietDepth_;
  SetItemCount();
  --quietDepth_;
  ApplySelection(selected, focused);
}

void ClipListView::UpdateRow(int index, ClipRow row) {
  if (index < 0 || index >= Count()) return;
  rows_.Update(static_cast<std::size_t>(index), std::move(row));
  // The control holds no text of its own; redrawing makes it ask for the row again.
  ListView_RedrawItems(list_, index, index);
}

void ClipListView::RemoveRow(int index) { RemoveRows({index}); }

void ClipListView::RemoveRows(std::vector<int> indexes) {
  // Sorted, unique and in range: both searches below depend on the order, and a duplicate would be
  // counted twice in removedBefore.
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  indexes.erase(std::remove_if(indexes.begin(), indexes.end(),
                               [&](int i) { return i < 0 || i >= Count(); }),
                indexes.end());
  if (indexes.empty()) return;

  // Each remaining row moves up by the number of removed rows above it.
  auto removedBefore = [&](int index) {
    return static_cast<int>(std::lower_bound(indexes.begin(), indexes.end(), index) -
                            indexes.begin());
  };
  auto isRemoved = [&](int index) {
    return std::binary_search(indexes.begin(), indexes.end(), index);
  };
  bool selectionLost = false;
  std::vector<int> selected;
  // Worked out before rows_ changes. Removing 2 and 5 from a selection of 1, 2 and 7 leaves 1
  // where it is, drops 2, and moves 7 to 5, as two removed rows lie above it.
  for (int index : SelectedIndexes()) {
    if (isRemoved(index)) {
      selectionLost = true;
    } else {
      selected.push_back(index - removedBefore(index));
    }
  }
  int focused = FocusedIndex();
  // A removed row does not hand its focus to a neighbour: -1 makes ApplySelection clear it.
  focused = focused < 0 || isRemoved(focused) ? -1 : focused - removedBefore(focused);

  rows_.Remove(indexes);

  ++quietDepth_;
  SetItemCount();
  --quietDepth_;
  ApplySelection(selected, focused);
  // Reported once, after the control and the rows agree again. If no selected row was removed, the
  // selection still means the same clips and nothing is reported.
  if (selectionLost && onSelectionChange) onSelectionChange();
}

// ---- Selection --------------------------------------------------------

std::vector<int> ClipListView::SelectedIndexes() const {
  std::vector<int> indexes;
  const int selectedCount = SelectedCount();
  if (selectedCount <= 0) return indexes;
  if (selectedCount >= Count()) {
    // Select All: no need to walk the control item by item.
    indexes.resize(rows_.Count());
    for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = static_cast<int>(i);
    return indexes;
  }
  int index = -1;
  while (true) {
    const int next = ListView_GetNextItem(list_, index, LVNI_SELECTED);
    // Demanding a higher index each time makes the loop end whatever the control answers, and
    // makes the result ascending, which ApplySelection relies on.
    if (next < 0 || next <= index || next >= Count()) break;
    indexes.push_back(next);
    index = next;
  }
  return indexes;
}

std::vector<std::int64_t> ClipListView::SelectedIds() const {
  std::vector<std::int64_t> ids;
  for (int index : SelectedIndexes()) ids.push_back(rows_.IdAt(static_cast<std::size_t>(index)));
  return ids;
}

int ClipListView::SelectedIndex() const {
  const int index = ListView_GetNextItem(list_, -1, LVNI_SELECTED);
  // No selection arrives as -1 and passes through; an index past the rows is turned into -1.
  return index < Count() ? index : -1;
}

int ClipListView::SelectedCount() const {
  return list_ ? static_cast<int>(ListView_GetSelectedCount(list_)) : 0;
}

int ClipListView::FocusedIndex() const {
  const int index = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
  return index < Count() ? index : -1;
}

void ClipListView::SetSelected(int index, bool selected) {
  if (index < 0 || index >= Count()) return;
  // Not covered by quietDepth_, so a real change made here is reported through onSelectionChange
  // like one by the user.
  ListView_SetItemState(list_, index, selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

// Index -1 addresses all items in one message.
void ClipListView::ClearSelection() { ListView_SetItemState(list_, -1, 0, LVIS_SELECTED); }

void ClipListView::SelectAll() {
  if (Count() > 0) ListView_SetItemState(list_, -1, LVIS_SELECTED, LVIS_SELECTED);
}

void ClipListView::SelectFocusAndShow(int index) {
  if (index < 0 || index >= Count()) return;
  ListView_SetItemState(list_, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // The mark is where a later Shift selection starts; without it the range would grow from an
  // older row.
  ListView_SetSelectionMark(list_, index);
  ListView_EnsureVisible(list_, index, FALSE);
}

void ClipListView::ApplySelection(const std::vector<int>& selected, int focused) {
  ++quietDepth_;
  const std::vector<int> actual = SelectedIndexes();
  // Both lists are ascending: walk them together and touch only differences.
  std::size_t a = 0, w = 0;
  while (a < actual.size() || w < selected.size()) {
    // With rows 1 and 4 selected and 3 and 4 wanted, 1 is cleared, 3 is set and 4 is left alone.
    // Both lists must be ascending, or rows would be cleared and set wrongly.
    if (w == selected.size() || (a < actual.size() && actual[a] < selected[w])) {
      ListView_SetItemState(list_, actual[a++], 0, LVIS_SELECTED);
    } else if (a == actual.size() || selected[w] < actual[a]) {
      ListView_SetItemState(list_, selected[w++], LVIS_SELECTED, LVIS_SELECTED);
    } else {
      ++a;
      ++w;
    }
  }
  if (focused >= 0) {
    // Only one item can have the focus, so giving it to this one takes it from the old one.
    ListView_SetItemState(list_, focused, LVIS_FOCUSED, LVIS_FOCUSED);
  } else {
    ListView_SetItemState(list_, -1, 0, LVIS_FOCUSED);
  }
  ListView_SetSelectionMark(list_, focused);
  --quietDepth_;
}

// ---- Order ------------------------------------------------------------

void ClipListView::Sort(const SortState& state, store::Database& db,
                        const text::DateSettings& settings) {
  // A sort is asked for: every row is made for it, and only its order kept.
  const std::vector<std::size_t> order = SortOrder(rows_.All(), state, db, settings);
  // order gives the old index for each new position; this is its inverse. An order of 2, 0, 1 puts
  // old row 2 at 0, row 0 at 1 and row 1 at 2. It relies on order naming each row exactly once.
  std::vector<int> newIndex(order.size());
  for (std::size_t position = 0; position < order.size(); ++position)
    newIndex[order[position]] = static_cast<int>(position);

  std::vector<int> selected;
  for (int index : SelectedIndexes()) selected.push_back(newIndex[static_cast<std::size_t>(index)]);
  // The new places come in the order of the old ones, but ApplySelection needs them ascending.
  std::sort(selected.begin(), selected.end());
  const int oldFocus = FocusedIndex();
  const int focused = oldFocus >= 0 ? newIndex[static_cast<std::size_t>(oldFocus)] : -1;

  // The selection and focus had to be read before this, as the control's indexes describe the old
  // order.
  rows_.Reorder(order);
  ApplySelection(selected, focused);
  InvalidateRect(list_, nullptr, FALSE);
  ShowSortArrow(state.key, state.descending);
}

void ClipListView::ShowSortArrow(int column, bool descending) {
  HWND headerControl = ListView_GetHeader(list_);
  const int columns = Header_GetItemCount(headerControl);
  for (int i = 0; i < columns; ++i) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    if (!Header_GetItem(headerControl, i, &item)) continue;
    // The format is read, changed and written back so that alignment and the other flags survive.
    // Both arrows are cleared on each column, which removes the one left by an earlier sort.
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (i == column) item.fmt |= descending ? HDF_SORTDOWN : HDF_SORTUP;
    Header_SetItem(headerControl, i, &item);
  }
}

// ---- Look -------------------------------------------------------------

void ClipListView::SetFont(HFONT font) {
  // The message passes through the subclass, where OnListMessage also rebuilds the link font and
  // fits the row height again.
  SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

int ClipListView::TextWidth(const std::string& text) const {
  const std::wstring wide = Widen(text);
  // This is the text alone; a column needs extra room for the cell's padding.
  return static_cast<int>(
      SendMessageW(list_, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(wide.c_str())));
}

void ClipListView::SetLinkColor(COLORREF color) {
  linkColor_ = color;
  InvalidateRect(list_, nullptr, FALSE);
}

void ClipListView::SetLinksEnabled(bool enabled) {
  linksEnabled_ = enabled;
  InvalidateRect(list_, nullptr, FALSE);
}

}  // namespace browse
