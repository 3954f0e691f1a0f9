/*
 * Lays clips out as PrintDocument pages and sends them to the printer. Print and Print Preview
 * copy what the viewer shows, lay it out for a LayoutTarget and meet in PrintWithDialog, which
 * lays it out again if the chosen printer's page differs. Print Selected Clips asks for the
 * printer first, then reads each clip from the store and prints it as a document of its own. The
 * commands share one SessionPrinter, so a printer or orientation chosen in one dialog carries over
 * to the next command.
 */
#include "output/win/print_commands.h"

#include <utility>

#include "browse/win/clip_list_view.h"
#include "browse/win/clip_viewer.h"
#include "output/win/output_commands.h"
#include "output/win/print_preview.h"
#include "store/clip_repository.h"
#include "ui/command_table.h"
#include "ui/dialogs.h"
#include "ui/wait_cursor.h"
#include "ui/window.h"

namespace output::win {
namespace {

constexpr double kHeaderFooterInches = 0.75;  // the page number's distance from the bottom
constexpr double kPictureInches = 0.5;        // the shown picture's corner
constexpr int kCommentsBelowPicture = 30;     // dots between a picture and its comments

// Decides whether finished pages can be kept. Only size and resolution count, so another printer
// with equal values reuses the layout.
bool SameMetrics(const PageMetrics& a, const PageMetrics& b) {
  return a.width == b.width && a.height == b.height && a.dpiX == b.dpiX && a.dpiY == b.dpiY;
}

}  // namespace

LayoutTarget::LayoutTarget(SessionPrinter& printer) : printer_(printer.PrinterDc()) {
  if (printer_) {
    page_ = MetricsOf(printer_.Get());
    return;
  }
  // Held until the destructor; it stays null when there is a printer.
  screen_ = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen_, LOGPIXELSY);
  // Letter is 8.5 by 11 inches, and 17 / 2 keeps the sum in integers: at 96 dpi the page is 816 by
  // 1056 dots, or 1056 by 816 in landscape.
  page_ = {dpi * 17 / 2, dpi * 11, dpi, dpi};
  if (printer.Setup().orientation == Orientation::Landscape) std::swap(page_.width, page_.height);
}

LayoutTarget::~LayoutTarget() {
  if (screen_) ReleaseDC(nullptr, screen_);
}

// Comments are tested first, then the editor, then the image, and the first one visible is taken.
ShownClip ReadShownClip(browse::win::ClipViewer& viewer) {
  ShownClip shown;
  if (viewer.CommentsVisible()) {
    shown.kind = ShownClip::Kind::Comments;
    shown.comments = ui::WindowText(viewer.memoComments());
  } else if (viewer.EditorVisible()) {
    shown.kind = ShownClip::Kind::Text;
    shown.rtf = ui::SaveRtf(viewer.EditView());
  } else if (viewer.ImageVisible()) {
    ui::UniqueBitmap bitmap = viewer.PictureAsBitmap();
    shown.picture = PictureFromBitmap(bitmap.Get());
    // An empty picture leaves the kind at Nothing, which LayOutShownClip turns into a blank page.
    if (!shown.picture.Empty()) shown.kind = ShownClip::Kind::Picture;
  }
  return shown;
}

PrintCommands::PrintCommands(PrintHost& host, ui::CommandTable& commands,
                             browse::win::ClipViewer& viewer, const browse::ClipListView& list)
    : host_(host), viewer_(viewer), list_(list) {
  // The commands below capture this object, so it must stay alive and in place for as long as they
  // can be run. Page Setup alone needs no selected clip.
  auto clipSelected = [this] { return host_.SelectedClipId().has_value(); };
  commands.Add({cmdPageSetup, [this] { PageSetup1Click(); }});
  commands.Add({cmdPrintPreview, [this] { PrintPreview1Click(); }, clipSelected});
  commands.Add({cmdPrint, [this] { Print1Click(); }, clipSelected});
  commands.Add({cmdPrintSelected, [this] { PrintSelectedClips1Click(); }, clipSelected});
}

void PrintCommands::PageSetup1Click() { printer_.PageSetupDialog(host_.MainWindow()); }

std::unique_ptr<PrintDocument> PrintCommands::LayOutShownClip(HDC reference,
                                                              const PageMetrics& page) {
  const ShownClip shown = ReadShownClip(viewer_);
  const PageSetup& setup = printer_.Setup();
  auto doc = std::make_unique<PrintDocument>(reference, page);
  doc->NumberPages(setup.right, kHeaderFooterInches);
  const int inchX = page.dpiX, inchY = page.dpiY;
  switch (shown.kind) {
    case ShownClip::Kind::Comments: {
      // Comments keep fixed one-inch distances; the margins of Page Setup do not apply to them.
      const store::Settings& settings = host_.Settings();
      AddCommentLines(*doc, shown.comments, settings.commentFont, settings.commentSize, inchX,
                      inchY, inchY, page.height - inchY);
      break;
    }
    case ShownClip::Kind::Text:
      AddRichText(*doc, shown.rtf,
                  PrintableRect(page, setup.left, setup.top, setup.right, setup.bottom));
      break;
    case ShownClip::Kind::Picture:
      // The picture's corner is fixed as well: half an inch is 300 dots at 600 dpi, worked out for
      // each axis because the two resolutions may differ.
      AddPicture(*doc, shown.picture, InchesToDots(kPictureInches, page.dpiX),
                 InchesToDots(kPictureInches, page.dpiY));
      break;
    case ShownClip::Kind::Nothing:
      // Adds the page that the other kinds get from their content, so that an empty viewer still
      // previews and prints as one blank page.
      doc->NewPage();
      break;
  }
  doc->EndPage();
  return doc;
}

std::unique_ptr<PrintDocument> PrintCommands::LayOutStoredClip(HDC reference,
                                                               std::int64_t clipId,
                                                               bool withComments) {
  store::Database& db = host_.Store();
  const store::Settings& settings = host_.Settings();
  // A clip without a readable type gets an empty one and so takes the rich text branch below.
  const std::string type = store::ReadClipType(db, clipId).value_or("");
  const std::vector<std::uint8_t> payload = store::ReadPayload(db, clipId);
  const std::string notes = withComments ? store::ReadClipNotes(db, clipId) : std::string();
  auto doc = std::make_unique<PrintDocument>(reference);
  // No page size is passed in here: the document supplies the metrics for the reference device.
  const PageMetrics& page = doc->Metrics();
  if (type == "Bitmap" || type == "Metafile") {
    const PrintPicture picture = PictureFromPayload(payload, type == "Metafile");
    if (picture.Empty()) return nullptr;
    // The height returned places the comments below the picture: at 600 dpi a picture 1200 dots
    // high puts them at 600 + 1200 + 30 = 1830.
    const int height = AddPicture(*doc, picture, page.dpiX, page.dpiY);
    if (!notes.empty())
      AddCommentLines(*doc, notes, settings.commentFont, settings.commentSize, page.dpiX,
                      page.dpiY + height + kCommentsBelowPicture, page.dpiY,
                      page.height - page.dpiY);
  } else {
    // These margins are fixed in inches (left, top, right, bottom) and independent of Page Setup.
    AddRichText(*doc, payload, PrintableRect(page, 1, 1, 0.75, 1), notes, settings.commentFont,
                settings.commentSize);
  }
  doc->EndPage();
  return doc;
}

void PrintCommands::PrintPreview1Click() {
  LayoutTarget target(printer_);
  std::unique_ptr<PrintDocument> doc;
  {
    // The inner scope ends the wait cursor before the modal preview opens.
    ui::WaitCursor wait;
    doc = LayOutShownClip(target.Dc(), target.Page());
  }
  TfrmPrintPreview preview(*doc);
  // TakePrinter empties the target, so its Dc() must not be used for layout after this.
  if (preview.ShowModal(host_.MainWindow())) PrintWithDialog(std::move(doc), target.TakePrinter());
}

void PrintCommands::Print1Click() {
  LayoutTarget target(printer_);
  std::unique_ptr<PrintDocument> doc;
  {
    ui::WaitCursor wait;
    doc = LayOutShownClip(target.Dc(), target.Page());
  }
  PrintWithDialog(std::move(doc), target.TakePrinter());
}

void PrintCommands::PrintWithDialog(std::unique_ptr<PrintDocument> doc,
                                    UniquePrinterDc layoutDc) {
  PrintChoice choice;
  choice.pageCount = doc->PageCount();
  // Preset to the whole document, because PrintDialog leaves the range alone when a responder
  // answers in place of the real dialog.
  choice.to = choice.pageCount;
  UniquePrinterDc printer = printer_.PrintDialog(host_.MainWindow(), choice);
  if (!printer) return;
  ui::WaitCursor wait;
  // Another printer, or another page: the pages are laid out for it again.
  if (!layoutDc || !SameMetrics(MetricsOf(printer.Get()), doc->Metrics()))
    doc = LayOutShownClip(printer.Get(), MetricsOf(printer.Get()));
  PrintPages(printer.Get(), *doc,
             PagesToPrint(choice.from, choice.to, doc->PageCount(), choice.copies));
}

void PrintCommands::PrintSelectedClips1Click() {
  PrintChoice choice;  // no page range: every clip prints whole
  UniquePrinterDc printer = printer_.PrintDialog(host_.MainWindow(), choice);
  if (!printer) return;
  const bool withComments = ui::ShowMessage(host_.MainWindow(), "Print comments with each clip ?",
                                            "Stashling", MB_YESNO | MB_ICONQUESTION) == IDYES;
  viewer_.SelectClipTab();
  ui::WaitCursor wait;
  // The printer, the copies and the comments answer are settled once for all clips. The copies
  // apply clip by clip: two copies of clips A and B come out as A, A, B, B.
  for (std::int64_t id : list_.SelectedIds()) {
    std::unique_ptr<PrintDocument> doc = LayOutStoredClip(printer.Get(), id, withComments);
    // A clip whose picture cannot be read gives a null document and is skipped, while a failed
    // print ends the loop.
    if (doc && !PrintPages(printer.Get(), *doc,
                           PagesToPrint(1, doc->PageCount(), doc->PageCount(), choice.copies)))
      return;  // the printing system has reported it; later clips are not tried
    host_.ProcessMessages();
  }
}

}  // namespace output::win
