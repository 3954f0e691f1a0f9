#include "ui/dialogs.h"

#include "text/win/wide.h"

namespace ui {
namespace {
DialogResponder& Responder() {
  static DialogResponder responder;
  return responder;
}
}  // namespace

void SetDialogResponder(DialogResponder responder) { Responder() = std::move(responder); }

int ShowMessage(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
  if (Responder()) {
    if (auto answer = Responder()(DialogRequest{"message", caption, text, flags})) return *answer;
  }
  return MessageBoxW(owner, Widen(text).c_str(), Widen(caption).c_str(), flags);
}

}  // namespace ui
