/*
 * Runs the Windows page setup and print dialogs and creates printer device contexts, remembering
 * the choices between calls. The state is setup_, with margins in inches and the orientation, and
 * two global memory handles that name the printer and hold its driver settings. Orientation lives
 * in both places: it is written into the driver settings before a dialog or device context uses
 * them, and read back after a dialog is accepted. Each dialog first offers its request to a
 * responder, whose answer replaces the real dialog.
 */
#include "output/win/print_dialogs.h"

#include <commdlg.h>

#include <algorithm>
#include <cmath>

#include "ui/dialogs.h"

namespace output::win {
namespace {

// PageSetupDlg's margins: thousandths of an inch or of a centimetre
// (hundredths of a millimetre).
int ToDialogUnits(double inches, MarginUnits units) {
  // One inch becomes 1000 in inches, or 2.54 cm and so 2540 in metric. Rounding keeps a product
  // just under a whole number from losing a unit.
  return static_cast<int>(std::lround(InUnits(inches, units) * 1000));
}

double FromDialogUnits(int value, MarginUnits units) { return FromUnits(value / 1000.0, units); }

// Locked global memory for the life of the scope.
template <typename T>
class Locked {
 public:
  // A null handle or a failed lock gives null data, so callers test Get() before using the arrow.
  explicit Locked(HGLOBAL memory)
      : memory_(memory), data_(memory ? static_cast<T*>(GlobalLock(memory)) : nullptr) {}
  ~Locked() {
    if (data_) GlobalUnlock(memory_);
  }
  // A copy would unlock the same memory a second time.
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  T* operator->() const { return data_; }
  T* Get() const { return data_; }

 private:
  HGLOBAL memory_;
  T* data_;
};

}  // namespace

SessionPrinter::SessionPrinter() {
  // Margins show in the user's measurement system: "0" is metric.
  wchar_t measure[4] = L"";
  // If the query fails, the units stay at their default.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, 4) && measure[0] == L'0')
    setup_.units = MarginUnits::Centimetres;
}

SessionPrinter::~SessionPrinter() { FreeHandles(); }

void SessionPrinter::FreeHandles() {
  if (devMode_) GlobalFree(devMode_);
  if (devNames_) GlobalFree(devNames_);
  // Cleared so that a later call or the destructor cannot free the same handles twice.
  devMode_ = devNames_ = nullptr;
}

// Does nothing while there are no driver settings. The lock ends on return, before the handle goes
// to a dialog.
void SessionPrinter::SetOrientation() {
  Locked<DEVMODEW> mode(devMode_);
  if (!mode.Get()) return;
  // The driver heeds dmOrientation only when this flag marks it as set.
  mode->dmFields |= DM_ORIENTATION;
  mode->dmOrientation = static_cast<short>(
      setup_.orientation == Orientation::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
}

void SessionPrinter::ReadOrientation() {
  Locked<DEVMODEW> mode(devMode_);
  // Settings that do not state an orientation leave the current one in force.
  if (mode.Get() && (mode->dmFields & DM_ORIENTATION))
    setup_.orientation =
        mode->dmOrientation == DMORIENT_LANDSCAPE ? Orientation::Landscape : Orientation::Portrait;
}

bool SessionPrinter::PageSetupDialog(HWND owner) {
  ui::DialogRequest request;
  request.kind = "pagesetup";
  request.caption = "Page Setup";
  request.detail = &setup_;
  if (auto answer = ui::AskResponder(request)) return *answer == IDOK;

  SetOrientation();
  PAGESETUPDLGW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.hDevMode = devMode_;
  dialog.hDevNames = devNames_;
  // The unit flag must match the units the margins are converted with, both here and when they are
  // read back.
  dialog.Flags = PSD_MARGINS | (setup_.units == MarginUnits::Inches ? PSD_INTHOUSANDTHSOFINCHES
                                                                    : PSD_INHUNDREDTHSOFMILLIMETERS);
  dialog.rtMargin = {ToDialogUnits(setup_.left, setup_.units),
                     ToDialogUnits(setup_.top, setup_.units),
                     ToDialogUnits(setup_.right, setup_.units),
                     ToDialogUnits(setup_.bottom, setup_.units)};
  const BOOL ok = PageSetupDlgW(&dialog);
  // The dialog may give back new handles and frees none it was given.
  devMode_ = dialog.hDevMode;
  devNames_ = dialog.hDevNames;
  // Checked only after the handles are stored, since they may be new either way. A cancelled
  // dialog leaves margins and orientation unchanged.
  if (!ok) return false;
  setup_.left = FromDialogUnits(dialog.rtMargin.left, setup_.units);
  setup_.top = FromDialogUnits(dialog.rtMargin.top, setup_.units);
  setup_.right = FromDialogUnits(dialog.rtMargin.right, setup_.units);
  setup_.bottom = FromDialogUnits(dialog.rtMargin.bottom, setup_.units);
  ReadOrientation();
  return true;
}

UniquePrinterDc SessionPrinter::PrinterDc() {
  if (!devNames_) {
    // The default printer's settings, without a dialog.
    PRINTDLGW query{};
    query.lStructSize = sizeof query;
    // Windows requires both handles to be null for this query, which the zeroed structure ensures.
    // It fails when there is no default printer, and the caller then gets an empty result.
    query.Flags = PD_RETURNDEFAULT;
    if (!PrintDlgW(&query)) return {};
    FreeHandles();
    devMode_ = query.hDevMode;
    devNames_ = query.hDevNames;
  }
  // Needed after the query as well, because the default settings bring an orientation of their
  // own.
  SetOrientation();
  Locked<DEVNAMES> names(devNames_);
  Locked<DEVMODEW> mode(devMode_);
  if (!names.Get()) return {};
  // The offsets in DEVNAMES count characters from the start of the structure, not bytes, hence the
  // wide character pointer.
  const wchar_t* base = reinterpret_cast<const wchar_t*>(names.Get());
  return UniquePrinterDc(CreateDCW(base + names->wDriverOffset, base + names->wDeviceOffset,
                                   nullptr, mode.Get()));
}

UniquePrinterDc SessionPrinter::PrintDialog(HWND owner, PrintChoice& choice) {
  ui::DialogRequest request;
  request.kind = "print";
  request.caption = "Print";
  request.detail = &choice;
  if (auto answer = ui::AskResponder(request))
    return *answer == IDOK ? PrinterDc() : UniquePrinterDc();

  SetOrientation();
  PRINTDLGW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.hDevMode = devMode_;
  dialog.hDevNames = devNames_;
  // A page count of zero turns the page range off, as Print Selected Clips needs.
  dialog.Flags = PD_RETURNDC | PD_NOSELECTION | (choice.pageCount > 0 ? 0 : PD_NOPAGENUMS);
  dialog.nMinPage = 1;
  // The field has 16 bits: a count of 70000 is held at 65535 instead of wrapping to 4464, and zero
  // becomes 1.
  dialog.nMaxPage = static_cast<WORD>(std::clamp(choice.pageCount, 1, 0xFFFF));
  dialog.nFromPage = 1;
  dialog.nToPage = dialog.nMaxPage;
  dialog.nCopies = 1;
  const BOOL ok = PrintDlgW(&dialog);
  devMode_ = dialog.hDevMode;
  devNames_ = dialog.hDevNames;
  if (!ok) return {};
  choice.copies = std::max<int>(dialog.nCopies, 1);
  if (dialog.Flags & PD_PAGENUMS) {
    choice.from = dialog.nFromPage;
    choice.to = dialog.nToPage;
  } else {
    // No range was chosen, so the whole document is meant.
    choice.from = 1;
    choice.to = choice.pageCount;
  }
  ReadOrientation();
  // The device context made for PD_RETURNDC belongs to the caller, and the wrapper takes it over.
  return UniquePrinterDc(dialog.hDC);
}

}  // namespace output::win
