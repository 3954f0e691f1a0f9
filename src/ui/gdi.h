// Scopes for drawing with GDI: the screen's device context, memory device
// contexts, and objects selected into a device context. Each gives back what
// it took on every path.
#pragma once

#include <windows.h>

#include "ui/window.h"

namespace ui {

// The screen's device context while it lives.
class ScreenDc {
 public:
  ScreenDc() : dc_(GetDC(nullptr)) {}
  ~ScreenDc() {
    if (dc_) ReleaseDC(nullptr, dc_);
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
};

// A window's client-area device context while it lives.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

struct EnhMetafileTraits {
  static void Close(HENHMETAFILE h) { DeleteEnhMetaFile(h); }
};
using UniqueEnhMetafile = UniqueHandle<HENHMETAFILE, EnhMetafileTraits>;

struct MemoryDcTraits {
  static void Close(HDC dc) { DeleteDC(dc); }
};
using UniqueMemoryDc = UniqueHandle<HDC, MemoryDcTraits>;

// A GDI object selected into a device context for the life of the scope.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~SelectedObject() {
    if (Ok()) SelectObject(dc_, old_);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  bool Ok() const { return old_ != nullptr && old_ != HGDI_ERROR; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A memory device context compatible with the screen, with the bitmap
// selected into it while it lives: a bitmap still selected could not be used
// elsewhere.
class BitmapDc {
 public:
  explicit BitmapDc(HBITMAP bitmap)
      : dc_(CreateCompatibleDC(nullptr)), selected_(dc_.Get(), bitmap) {}
  HDC Get() const { return dc_.Get(); }
  bool Ready() const { return selected_.Ok(); }

 private:
  UniqueMemoryDc dc_;
  SelectedObject selected_;  // goes first, before the device context
};

}  // namespace ui
