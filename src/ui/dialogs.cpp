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

}  // namespace ui
