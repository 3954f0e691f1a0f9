// The printer of the session: the page set up (margins, orientation) and
// the printer chosen last, kept until the program ends. Page Setup and the
// Print dialog are the system's common dialogs, asked through the dialog
// seam (kinds "pagesetup" with a PageSetup, "print" with a PrintChoice).
#pragma once

#include <windows.h>

#include <optional>

#include "output/print_layout.h"
#include "output/win/print_document.h"

namespace output::win {

// What the Print dialog asks: the pages of a document of pageCount pages
// (no range when pageCount is 0) and the number of copies.
struct PrintChoice {
  int pageCount = 0;
  int from = 1, to = 1;
  int copies = 1;
};

class SessionPrinter {
 public:
  SessionPrinter();
  ~SessionPrinter();
  SessionPrinter(const SessionPrinter&) = delete;
  SessionPrinter& operator=(const SessionPrinter&) = delete;

  const PageSetup& Setup() const { return setup_; }

  // "Page Setup": margins in the setup's units (centimetres where the
  // user's locale measures in metric, else inches), orientation. True on OK.
  bool PageSetupDialog(HWND owner);

  // A device context of the session's printer (the default printer until
  // one is chosen) in the set-up orientation; empty without a printer.
  UniquePrinterDc PrinterDc();

  // The Print dialog for the choice; the chosen printer's device context,
  // empty when cancelled. The choice comes back with the pages and copies.
  UniquePrinterDc PrintDialog(HWND owner, PrintChoice& choice);

 private:
  void SetOrientation();   // into the printer's settings
  void ReadOrientation();  // back from them
  void FreeHandles();

  PageSetup setup_;
  HGLOBAL devMode_ = nullptr;   // DEVMODEW of the session's printer
  HGLOBAL devNames_ = nullptr;  // DEVNAMES of it
};

}  // namespace output::win
