// Drives a modal dialog of ours through its controls, the way a user fills
// it in: a timer in the dialog's own modal loop runs one step per tick on
// the visible dialog of the caption, so that what a step posts is handled
// before the next.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace win_test {

namespace dialog_steps_detail {

struct Run {
  const wchar_t* caption = nullptr;
  std::vector<std::function<void(HWND)>>* steps = nullptr;
  std::size_t next = 0;
  int ticks = 0;
};

inline Run& Current() {
  static Run run;
  return run;
}

inline BOOL CALLBACK MatchDialog(HWND hwnd, LPARAM param) {
  wchar_t className[32] = {}, caption[64] = {};
  GetClassNameW(hwnd, className, 32);
  GetWindowTextW(hwnd, caption, 64);
  if (std::wstring(className) == L"#32770" && std::wstring(caption) == Current().caption &&
      IsWindowVisible(hwnd)) {
    *reinterpret_cast<HWND*>(param) = hwnd;
    return FALSE;
  }
  return TRUE;
}

inline void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  Run& run = Current();
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &MatchDialog, reinterpret_cast<LPARAM>(&dialog));
  if (!dialog) return;
  if (++run.ticks > 300) {  // a step that never closed it
    EndDialog(dialog, IDCANCEL);
    return;
  }
  if (run.next < run.steps->size()) (*run.steps)[run.next++](dialog);
}

}  // namespace dialog_steps_detail

// Runs `open`, which shows the dialog modally and returns when it closes,
// with the steps run on it meanwhile; every step must have run by then.
template <typename Open>
auto WithDialogSteps(const wchar_t* caption, std::vector<std::function<void(HWND)>> steps,
                     Open open) {
  dialog_steps_detail::Run& run = dialog_steps_detail::Current();
  run = {caption, &steps, 0, 0};
  const UINT_PTR timer = SetTimer(nullptr, 0, 15, &dialog_steps_detail::Tick);
  struct Finish {
    UINT_PTR timer;
    std::size_t total;
    ~Finish() {
      KillTimer(nullptr, timer);
      EXPECT_EQ(dialog_steps_detail::Current().next, total) << "steps left undone";
      dialog_steps_detail::Current() = {};
    }
  } finish{timer, steps.size()};
  return open();
}

}  // namespace win_test
