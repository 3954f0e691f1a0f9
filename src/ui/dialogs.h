// The one seam through which the program asks the user something: message
// boxes now, input boxes and common dialogs as they come. Windows tests set a
// responder that answers instead of the user.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace ui {

// The font the font dialog starts from and gives back.
struct FontChoice {
  std::string face;
  int points = 10;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  COLORREF color = RGB(0, 0, 0);
};

struct DialogRequest {
  std::string kind;     // "message", "input", "font"
  std::string caption;
  std::string text;     // the message; for "input" the label of the edit box
  UINT flags = 0;
  // "input": the text the edit box starts with, and where the responder
  // puts the text it enters before it answers IDOK.
  std::string input;
  std::string* answer = nullptr;
  // "font": the font the dialog starts with; the responder changes it
  // before it answers IDOK.
  FontChoice* font = nullptr;
  // Other kinds ("pagesetup", "print"): what the dialog shows and the
  // responder changes before it answers IDOK; its type goes with the kind.
  void* detail = nullptr;
};

// Returns the answer (IDOK, IDYES …), or nullopt to let the real dialog show.
using DialogResponder = std::function<std::optional<int>(const DialogRequest&)>;
void SetDialogResponder(DialogResponder responder);

// The responder's answer to any request; nullopt when there is no responder
// or it lets the real dialog show.
std::optional<int> AskResponder(const DialogRequest& request);

// MessageBoxW with UTF-8 texts; returns the button pressed.
int ShowMessage(HWND owner, const std::string& text, const std::string& caption, UINT flags);

// The common font dialog (screen fonts, with effects and colour), starting
// from the choice. True, with the choice changed, when the user chose OK.
bool ChooseFontDialog(HWND owner, FontChoice& choice);

}  // namespace ui
