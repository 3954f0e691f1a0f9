// A thin bar between two panes that the user drags to resize them.
#pragma once

#include <functional>

#include "ui/window.h"

namespace ui {

class Splitter : public Window {
 public:
  enum class Orientation { Vertical, Horizontal };  // Vertical: a bar between left and right
  // onDrag gets the bar's new position in the parent's client coordinates
  // (x for a vertical bar, y for a horizontal one).
  Splitter(HWND parent, Orientation orientation, std::function<void(int)> onDrag);

 protected:
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  Orientation orientation_;
  std::function<void(int)> onDrag_;
  int grabOffset_ = 0;
};

}  // namespace ui
