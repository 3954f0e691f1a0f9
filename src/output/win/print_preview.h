// The "Print Preview" window: the pages of a laid-out document drawn into a
// scrollable, zoomable view, zoomed to fit the page at first, with buttons
// to go from page to page, zoom, print and close.
#pragma once

#include <windows.h>

#include <memory>

#include "output/win/print_document.h"
#include "ui/window.h"

namespace output::win {

enum PreviewControl : int {
  idPreviewPrint = 100,
  idPreviewFirst,
  idPreviewPrevious,
  idPreviewNext,
  idPreviewLast,
  idPreviewZoomIn,
  idPreviewZoomOut,
  idPreviewFit,
  idPreviewClose,
  idPreviewPageLabel,
  idPreviewView,
};

class TfrmPrintPreview : public ui::Window {
 public:
  explicit TfrmPrintPreview(PrintDocument& doc);
  ~TfrmPrintPreview() override;

  // Shows the window over the owner, which stays disabled until it closes.
  // True when it was closed by its Print button.
  bool ShowModal(HWND owner);

  // The window without the modal loop (ShowModal uses it; so do tests).
  void Open(HWND owner);
  int CurrentPage() const { return page_; }  // from 0
  // Percent of the page's real size on the screen.
  int Zoom() const { return zoom_; }
  bool Closed() const { return closed_; }
  bool PrintChosen() const { return print_; }

  void ShowPage(int page);  // kept inside the document
  void SetZoom(int percent);
  void ZoomToFit();

 protected:
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  class View;
  void CreateControls();
  void LayoutControls();
  void UpdateControls();
  void OnButton(int id);
  bool OnKey(WPARAM key);
  void Close(bool print);

  PrintDocument& doc_;
  std::unique_ptr<View> view_;
  HWND owner_ = nullptr;
  HWND pageLabel_ = nullptr;
  ui::UniqueFont font_;
  int page_ = 0;
  int zoom_ = 100;
  bool fit_ = true;
  bool closed_ = false;
  bool print_ = false;
};

}  // namespace output::win
