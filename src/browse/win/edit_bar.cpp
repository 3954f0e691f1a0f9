/*
 * Builds the editor's toolbar from one table of buttons, which also supplies the tooltip texts.
 * CreateEditBar loads the standard images, has DrawGlyphs paint the remaining pictures into a
 * single strip, appends that strip and then turns each table row into a toolbar button. Pictures
 * are found by position, so the glyph numbers, the cells of the strip and the order of loading
 * must agree. The strip's bitmap is handed to the caller through the glyphs parameter.
 */
#include "browse/win/edit_bar.h"

#include <commctrl.h>

#include <array>
#include <vector>

#include "browse/win/image_viewer.h"
#include "ui/dpi.h"
#include "ui/gdi.h"

namespace browse::win {
namespace {

// Pictures drawn here for the buttons that have no standard image.
enum Glyph {
  // The values are cell positions in the strip: gUnderline is 2, so its picture starts at 2 * 16 =
  // 32. A new glyph goes before kGlyphCount, which sets the strip's width.
  gBold,
  gItalic,
  gUnderline,
  gBullets,
  gLeft,
  gCentre,
  gRight,
  gFont,
  gFullPane,
  gSpell,
  kGlyphCount
};
constexpr int kGlyph = 1000;  // image numbers from here on are glyphs
constexpr int kImageSize = 16;  // the glyphs are drawn for this square

struct BarButton {
  int id;
  int image;  // a standard small image (STD_...), or kGlyph + a Glyph
  BYTE style;
  const char* tip;
};

// Shared by all separators, so a search by id has to leave it out.
constexpr int kSeparator = 0;

// The three alignment buttons stand side by side between separators and so form one check group:
// pressing one releases the others.
const std::array<BarButton, 19> kBarButtons{{
    {BoldButton, kGlyph + gBold, BTNS_CHECK, "Bold"},
    {ItalicButton, kGlyph + gItalic, BTNS_CHECK, "Italic"},
    {UnderlineButton, kGlyph + gUnderline, BTNS_CHECK, "Underline"},
    {BulletsButton, kGlyph + gBullets, BTNS_CHECK, "Bullets"},
    {kSeparator, 0, BTNS_SEP, ""},
    {LeftAlign, kGlyph + gLeft, BTNS_CHECKGROUP, "Align Left"},
    {CentreAlign, kGlyph + gCentre, BTNS_CHECKGROUP, "Centre"},
    {RightAlign, kGlyph + gRight, BTNS_CHECKGROUP, "Align Right"},
    {kSeparator, 0, BTNS_SEP, ""},
    {CutButton, STD_CUT, BTNS_BUTTON, "Cut"},
    {CopyButton, STD_COPY, BTNS_BUTTON, "Copy"},
    {PasteButton, STD_PASTE, BTNS_BUTTON, "Paste"},
    {UndoButton, STD_UNDO, BTNS_BUTTON, "Undo"},
    {kSeparator, 0, BTNS_SEP, ""},
    {tbEVSave, STD_FILESAVE, BTNS_BUTTON, "Save Clip"},
    {tbEVFont, kGlyph + gFont, BTNS_BUTTON, "Clip Font"},
    {tbEVFullScr, kGlyph + gFullPane, BTNS_BUTTON, "Full Pane View"},
    {tbReformat, STD_REPLACE, BTNS_BUTTON, "Reformat Clip"},
    {tbSpellCheck, kGlyph + gSpell, BTNS_BUTTON, "Spell Check Clip"},
}};

// The height is passed negated, which asks for the height of the characters without internal
// leading. DT_NOCLIP lets a wide text run over the cell's edge instead of being cut.
void Letter(HDC dc, int glyph, const wchar_t* text, int weight, bool italic, bool underline,
            int height = 14) {
  ui::UniqueFont font(CreateFontW(-height, 0, 0, 0, weight, italic, underline, FALSE,
                                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                  ANTIALIASED_QUALITY, DEFAULT_PITCH, L"Times New Roman"));
  // Declared after the font and so destroyed before it, since a font must not be deleted while it
  // is selected into a DC.
  ui::SelectedObject useFont(dc, font.Get());
  RECT cell{glyph * kImageSize, 0, (glyph + 1) * kImageSize, kImageSize};
  DrawTextW(dc, text, -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
}

// x and y count from the glyph's own cell. For gBullets (3), x 6 and width 8 the bar runs from 54
// up to, not including, 62.
void Bar(HDC dc, int glyph, int x, int y, int width, int height = 1) {
  const RECT bar{glyph * kImageSize + x, y, glyph * kImageSize + x + width, y + height};
  FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// One strip of kGlyphCount pictures of `size` pixels square on the button
// face colour, which the toolbar takes as transparent.
ui::UniqueBitmap DrawGlyphs(int size) {
  ui::ScreenDc screen;
  ui::UniqueBitmap strip(CreateCompatibleBitmap(screen.Get(), size * kGlyphCount, size));
  // An empty result is not fatal: the buttons meant to carry glyphs then show no picture.
  if (!strip) return {};
  ui::BitmapDc dc(strip.Get());
  if (!dc.Ready()) return {};
  const RECT all{0, 0, size * kGlyphCount, size};
  FillRect(dc.Get(), &all, GetSysColorBrush(COLOR_BTNFACE));
  // The background above is filled in real pixels; from here on drawing uses the 16-unit grid. At
  // size 24, the cell starting at unit 16 lands on pixel 24.
  ui::ScaledDrawing scaled(dc.Get(), kImageSize, size);
  SetBkMode(dc.Get(), TRANSPARENT);
  SetTextColor(dc.Get(), RGB(0, 0, 0));

  Letter(dc.Get(), gBold, L"B", FW_BOLD, false, false);
  Letter(dc.Get(), gItalic, L"I", FW_NORMAL, true, false);
  Letter(dc.Get(), gUnderline, L"U", FW_NORMAL, false, true);
  Letter(dc.Get(), gFont, L"A", FW_BOLD, false, false, 15);
  Letter(dc.Get(), gSpell, L"abc", FW_NORMAL, false, false, 10);
  Bar(dc.Get(), gSpell, 2, 13, 12);
  for (int row = 0; row < 3; ++row) {
    Bar(dc.Get(), gBullets, 2, 3 + row * 4, 2, 2);
    Bar(dc.Get(), gBullets, 6, 4 + row * 4, 8);
  }
  // Alignment: four lines, long and short in turn.
  for (int row = 0; row < 4; ++row) {
    // Widths run 12, 8, 12, 8 at y 3, 6, 9 and 12. A short line starts at 2 for left, (16 - 8) / 2
    // = 4 for centre and 16 - 2 - 8 = 6 for right.
    const int width = row % 2 ? 8 : 12;
    const int y = 3 + row * 3;
    Bar(dc.Get(), gLeft, 2, y, width);
    Bar(dc.Get(), gCentre, (kImageSize - width) / 2, y, width);
    Bar(dc.Get(), gRight, kImageSize - 2 - width, y, width);
  }
  // Full pane: a window with a title bar.
  Bar(dc.Get(), gFullPane, 1, 2, 14, 3);
  Bar(dc.Get(), gFullPane, 1, 13, 14);
  Bar(dc.Get(), gFullPane, 1, 2, 1, 12);
  Bar(dc.Get(), gFullPane, 14, 2, 1, 12);
  return strip;  // the DC lets go of the strip first, so the toolbar can use it
}

}  // namespace

HWND CreateEditBar(HWND parent, int id, ui::UniqueBitmap& glyphs) {
  HWND bar = ui::CreateChild(TOOLBARCLASSNAMEW, L"",
                             WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NORESIZE |
                                 CCS_NOPARENTALIGN | CCS_NODIVIDER,
                             0, parent, id);
  // Has to be sent before any bitmap or button is added, as it tells the toolbar which TBBUTTON
  // layout is used.
  SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  const ui::Dpi dpi = ui::Dpi::Of(bar);
  ui::LoadToolbarImages(bar, dpi, IDB_STD_SMALL_COLOR);
  glyphs = DrawGlyphs(dpi.ToolbarImageSize());
  TBADDBITMAP strip{nullptr, reinterpret_cast<UINT_PTR>(glyphs.Get())};
  // TB_ADDBITMAP returns the index of the first picture added, or -1 on failure, so -1 covers both
  // a missing strip and a refused one.
  const int firstGlyph = glyphs ? static_cast<int>(SendMessageW(bar, TB_ADDBITMAP, kGlyphCount,
                                                                reinterpret_cast<LPARAM>(&strip)))
                                : -1;

  std::vector<TBBUTTON> buttons;
  for (const BarButton& b : kBarButtons) {
    TBBUTTON button{};
    button.idCommand = b.id;
    // Were the strip to start at index 15, gBullets (1003) would become 15 + 1003 - 1000 = 18.
    if (b.style == BTNS_SEP)
      button.iBitmap = dpi.Scale(6);  // the separator's width
    else if (b.image < kGlyph)
      button.iBitmap = b.image;
    else
      button.iBitmap = firstGlyph < 0 ? I_IMAGENONE : firstGlyph + b.image - kGlyph;
    button.fsStyle = b.style;
    // A range test, so it relies on the order of the button ids. Buttons outside it start disabled
    // and wait for their commands' states.
    const bool own = b.id >= BoldButton && b.id <= tbEVSave;
    button.fsState = own || b.id == kSeparator ? TBSTATE_ENABLED : 0;
    button.iString = -1;
    buttons.push_back(button);
  }
  SendMessageW(bar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  // Gives the alignment group a pressed button from the start.
  SendMessageW(bar, TB_CHECKBUTTON, LeftAlign, TRUE);
  return bar;
}

// An unknown id, or that of a separator, gives an empty text.
std::string EditBarTip(int id) {
  for (const BarButton& b : kBarButtons)
    if (b.id == id && b.id != kSeparator) return b.tip;
  return "";
}

}  // namespace browse::win
