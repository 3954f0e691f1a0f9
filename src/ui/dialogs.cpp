/*
 * Shows message boxes and the font dialog, but first offers each request to one responder shared
 * by the whole process. A value from it replaces the dialog; nullopt lets the real one open.
 */
#include "ui/dialogs.h"

#include <commdlg.h>

#include "text/win/wide.h"
#include "ui/window.h"

namespace ui {
namespace {
DialogResponder& Responder() {
  // Built on first use, so it is ready even for a call made during static initialization.
  static DialogResponder responder;
  return responder;
}
}  // namespace

void SetDialogResponder(DialogResponder responder) { Responder() = std::move(responder); }

std::optional<int> AskResponder(const DialogRequest& request) {
  if (!Responder()) return std::nullopt;
  return Responder()(request);
}

int ShowMessage(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
  DialogRequest request;
  request.kind = "message";
  request.caption = caption;
  request.text = text;
  request.flags = flags;
  if (auto answer = AskResponder(request)) return *answer;
  return MessageBoxW(owner, Widen(text).c_str(), Widen(caption).c_str(), flags);
}

bool ChooseFontDialog(HWND owner, FontChoice& choice) {
  DialogRequest request;
  request.kind = "font";
  request.text = choice.face;
  request.font = &choice;
  // The responder edits the choice itself through request.font, so only its answer matters here.
  if (auto answer = AskResponder(request)) return *answer == IDOK;

  LOGFONTW font{};
  font.lfHeight = FontHeight(choice.points);
  font.lfWeight = choice.bold ? FW_BOLD : FW_NORMAL;
  font.lfItalic = choice.italic;
  font.lfUnderline = choice.underline;
  font.lfStrikeOut = choice.strikeOut;
  font.lfCharSet = DEFAULT_CHARSET;
  CopyFaceName(Widen(choice.face), font.lfFaceName);

  CHOOSEFONTW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpLogFont = &font;
  // CF_INITTOLOGFONTSTRUCT makes the dialog start from font; CF_EFFECTS adds underline, strikeout
  // and colour.
  dialog.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
  dialog.rgbColors = choice.color;
  // Returning before the assignments leaves the choice unchanged.
  if (!ChooseFontW(&dialog)) return false;
  choice.face = Narrow(font.lfFaceName);
  // iPointSize counts tenths of a point, and the division drops the fraction: 105 gives 10.
  choice.points = dialog.iPointSize / 10;
  // Weights shrink to a flag: 600 and above are bold, 500 is not.
  choice.bold = font.lfWeight >= FW_SEMIBOLD;
  choice.italic = font.lfItalic != 0;
  choice.underline = font.lfUnderline != 0;
  choice.strikeOut = font.lfStrikeOut != 0;
  choice.color = dialog.rgbColors;
  return true;
}

}  // namespace ui
