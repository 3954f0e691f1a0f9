/*
 * Keeps a panel's own text and writes it to one part of a status bar. Passing texts and notices
 * reach only the control, so the kept text can be written back.
 */
#include "ui/status_panel.h"

#include <commctrl.h>

#include "text/win/wide.h"

namespace ui {

void StatusPanel::Attach(HWND bar) {
  bar_ = bar;
  Write(text_);
}

void StatusPanel::Show(const std::string& text) {
  text_ = text;
  Write(text_);
}

void StatusPanel::PaintNow() const {
  if (bar_) UpdateWindow(bar_);
}

void StatusPanel::Write(const std::string& text) const {
  if (bar_) SendMessageW(bar_, SB_SETTEXTW, part_, reinterpret_cast<LPARAM>(Widen(text).c_str()));
}

StatusPanel::Notice::Notice(StatusPanel& panel, const std::string& message) : panel_(panel) {
  panel_.Write(message);
}

StatusPanel::Notice::~Notice() { panel_.Write(panel_.text_); }

}  // namespace ui
