/*
 * Lets the user pick a category from a temporary tree in a modal window. Execute keeps the state
 * on its stack and hands its address to ChooserProc, which has FormShow store it in the window,
 * place the window and fill the tree. A double click records an id in the state and ends the
 * dialog with IDOK, the one result for which Execute returns an id.
 */
#include "categories/win/frm_move_clip.h"

#include <windowsx.h>

#include "categories/win/category_tree_view.h"
#include "ui/dialog_template.h"
#include "ui/dpi.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace categories::win {
namespace {

// The designed client area, at 96 DPI.
constexpr int kClientWidth = 150;
constexpr int kClientHeight = 155;
constexpr UINT kShownMessage = WM_APP + 1;

// The two pointers refer to Execute's arguments, which stay valid because the call is modal.
struct ChooserState {
  const NodeList* tree;
  const std::function<void(HWND)>* shown;
  CategoryTreeView etCategories;
  std::optional<std::int64_t> chosen;
};

ChooserState* StateOf(HWND dialog) {
  return reinterpret_cast<ChooserState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

void FormShow(HWND dialog, ChooserState& state) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&state));
  const ui::Dpi dpi = ui::Dpi::Of(dialog);
  // Starts as the wanted client area and grows by the frame, so left and top can turn negative.
  // With a 3 pixel border and a 20 pixel caption, 150 by 155 becomes {-3, -23, 153, 158}, an outer
  // size of 156 by 181.
  RECT outer{0, 0, dpi.Scale(kClientWidth), dpi.Scale(kClientHeight)};
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  POINT pointer{};
  GetCursorPos(&pointer);
  const platform::ScreenRect placed =
      platform::PlaceAtPointer({pointer.x, pointer.y}, outer.right - outer.left,
                               outer.bottom - outer.top, ui::WorkAreaAt(pointer));
  SetWindowPos(dialog, nullptr, placed.left, placed.top, placed.Width(), placed.Height(),
               SWP_NOZORDER | SWP_NOACTIVATE);
  // Created after the window has its final size, so that the client area read next is the one to
  // fill.
  HWND tree = state.etCategories.Create(dialog, TfrmMoveClip::kEtCategoriesId);
  const RECT client = ui::ClientRect(dialog);
  ui::MoveTo(tree, 0, 0, client.right, client.bottom);
  state.etCategories.Load(*state.tree);
  // Must follow Load, which restores the expanded states of the model.
  state.etCategories.ExpandAll();
  SetFocus(tree);
  // Posted, so the callback runs from the dialog's message loop after WM_INITDIALOG has returned.
  PostMessageW(dialog, kShownMessage, 0, 0);
}

INT_PTR CALLBACK ChooserProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  try {
    switch (msg) {
      case WM_INITDIALOG:
        FormShow(dialog, *reinterpret_cast<ChooserState*>(lParam));
        return FALSE;  // the focus is set
      case kShownMessage:
        // The callback is optional, and calling an empty std::function would throw.
        if (ChooserState* state = StateOf(dialog); state && *state->shown) (*state->shown)(dialog);
        return TRUE;
      case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        ChooserState* state = StateOf(dialog);
        if (state && header->idFrom == TfrmMoveClip::kEtCategoriesId && header->code == NM_DBLCLK) {
          // The category double-clicked; off the items, the one selected.
          const DWORD at = GetMessagePos();
          // GetMessagePos gives the pointer in screen coordinates at the time of the message, as
          // HitTest expects. The macros keep the sign, which monitors left of or above the primary
          // one need.
          state->chosen = state->etCategories.HitTest({GET_X_LPARAM(at), GET_Y_LPARAM(at)});
          if (!state->chosen) state->chosen = state->etCategories.FocusedId();
          if (state->chosen) EndDialog(dialog, IDOK);
        }
        return FALSE;
      }
      case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
        return TRUE;
      case WM_DESTROY:
        // The parent gets WM_DESTROY before its children are destroyed, so the subclasses come off
        // while both windows still exist.
        if (ChooserState* state = StateOf(dialog)) state->etCategories.Detach();
        return FALSE;
      default:
        return FALSE;
    }
  } catch (...) {
    ui::HandleCurrentException(dialog);
  }
  return FALSE;
}

}  // namespace

std::optional<std::int64_t> TfrmMoveClip::Execute(HWND owner, Mode mode, const NodeList& tree,
                                                  const std::function<void(HWND)>& shown) {
  const wchar_t* caption =
      mode == Mode::MoveClip ? L"Move Last Clip to ..." : L"Set Default Category";
  ui::DialogTemplate form(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 100, 100, caption, 8,
                          L"MS Shell Dlg");
  form.SetExtendedStyle(WS_EX_TOOLWINDOW);
  ChooserState state{&tree, &shown, {}, std::nullopt};
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), form.Get(), owner,
                                                 &ChooserProc, reinterpret_cast<LPARAM>(&state));
  return result == IDOK ? state.chosen : std::nullopt;
}

}  // namespace categories::win
