// One part of a status bar. The text it shows is kept here, set from the
// model of the part of the program that owns the panel, never read back from
// the control.
#pragma once

#include <windows.h>

#include <string>

namespace ui {

class StatusPanel {
 public:
  explicit StatusPanel(int part) : part_(part) {}
  StatusPanel(const StatusPanel&) = delete;
  StatusPanel& operator=(const StatusPanel&) = delete;

  // The status bar window; until then texts are only kept.
  void Attach(HWND bar);
  void Show(const std::string& text);
  // Paints the panel at once, for progress shown while the GUI thread works.
  void PaintNow() const;
  const std::string& Text() const { return text_; }
  // A text shown over the panel's own for a moment, such as a button's
  // hint while the mouse is on it; "" gives the panel's own text back.
  void ShowPassing(const std::string& text) const { Write(text.empty() ? text_ : text); }

  // Shows a message for as long as it lives, then the panel's text again
  // (the latest one, should it change meanwhile).
  class Notice {
   public:
    Notice(StatusPanel& panel, const std::string& message);
    ~Notice();
    Notice(const Notice&) = delete;
    Notice& operator=(const Notice&) = delete;

   private:
    StatusPanel& panel_;
  };

 private:
  void Write(const std::string& text) const;

  HWND bar_ = nullptr;
  int part_;
  std::string text_;
};

}  // namespace ui
