// Printing: Page Setup, Print Preview and Print of the clip the viewer
// shows (its text, its picture or its comments), and Print Selected Clips,
// one print job per clip. Printing only reads: what is laid out goes into
// controls of its own, never the viewer's, so no clip or comment is written.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/win/print_dialogs.h"
#include "output/win/print_document.h"
#include "store/database.h"
#include "store/settings.h"

namespace browse { class ClipListView; }
namespace browse::win { class ClipViewer; }
namespace ui { class CommandTable; }

namespace output::win {

// What printing needs of the main window.
class PrintHost {
 public:
  virtual ~PrintHost() = default;
  virtual HWND MainWindow() const = 0;
  virtual store::Database& Store() = 0;
  virtual const store::Settings& Settings() const = 0;
  virtual std::optional<std::int64_t> SelectedClipId() const = 0;
  virtual void ProcessMessages() = 0;
};

// What the viewer shows, copied out of it.
struct ShownClip {
  enum class Kind { Nothing, Text, Picture, Comments } kind = Kind::Nothing;
  ui::RichBytes rtf;       // Text
  PrintPicture picture;    // Picture
  std::string comments;    // Comments
};
ShownClip ReadShownClip(browse::win::ClipViewer& viewer);

// Where pages are laid out: the session's printer, or without one the
// screen with a Letter page, so that a preview still shows the pages.
class LayoutTarget {
 public:
  explicit LayoutTarget(SessionPrinter& printer);
  ~LayoutTarget();
  LayoutTarget(const LayoutTarget&) = delete;
  LayoutTarget& operator=(const LayoutTarget&) = delete;

  HDC Dc() const { return printer_ ? printer_.Get() : screen_; }
  const PageMetrics& Page() const { return page_; }
  UniquePrinterDc TakePrinter() { return std::move(printer_); }

 private:
  UniquePrinterDc printer_;
  HDC screen_ = nullptr;
  PageMetrics page_;
};

class PrintCommands {
 public:
  // The clips printed are the viewer's and the list's selected ones.
  PrintCommands(PrintHost& host, ui::CommandTable& commands, browse::win::ClipViewer& viewer,
                const browse::ClipListView& list);

  void PageSetup1Click();
  void PrintPreview1Click();
  void Print1Click();  // prints once
  void PrintSelectedClips1Click();

  // The shown clip laid out on pages of the size, for the device context,
  // as Print and Print Preview lay it out (margins of Page Setup, pages
  // numbered).
  std::unique_ptr<PrintDocument> LayOutShownClip(HDC reference, const PageMetrics& page);
  // A stored clip laid out as Print Selected Clips prints it; null when
  // its picture cannot be read.
  std::unique_ptr<PrintDocument> LayOutStoredClip(HDC reference, std::int64_t clipId,
                                                  bool withComments);

  SessionPrinter& Printer() { return printer_; }

 private:
  // Prints the document through the Print dialog (page range and copies).
  void PrintWithDialog(std::unique_ptr<PrintDocument> doc, UniquePrinterDc layoutDc);

  PrintHost& host_;
  browse::win::ClipViewer& viewer_;
  const browse::ClipListView& list_;
  SessionPrinter printer_;
};

}  // namespace output::win
