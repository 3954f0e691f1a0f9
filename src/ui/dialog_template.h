// Dialogs built from a template in memory, so they need no resource file.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

namespace ui {

constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;
constexpr WORD kListBoxClass = 0x0083;
constexpr WORD kComboBoxClass = 0x0085;

// A dialog template built in memory, so the dialog needs no resource.
class DialogTemplate {
 public:
  DialogTemplate(DWORD style, short width, short height, const wchar_t* title, WORD pointSize,
                 const wchar_t* font) {
    Dword(style);
    exStyleAt_ = words_.size();
    Dword(0);  // extended style
    countAt_ = words_.size();
    Word(0);  // item count, raised by AddItem
    Word(0);
    Word(0);
    Word(static_cast<WORD>(width));
    Word(static_cast<WORD>(height));
    Word(0);  // no menu
    Word(0);  // the standard dialog class
    Text(title);
    Word(pointSize);  // DS_SETFONT
    Text(font);
  }

  void AddItem(WORD windowClass, DWORD style, short x, short y, short width, short height,
               WORD id, const wchar_t* text) {
    ItemHeader(style, x, y, width, height, id);
    Word(0xFFFF);
    Word(windowClass);
    ItemTail(text);
  }

  // An item of a registered class named by its text ("SysTabControl32").
  void AddItem(const wchar_t* className, DWORD style, short x, short y, short width,
               short height, WORD id, const wchar_t* text) {
    ItemHeader(style, x, y, width, height, id);
    Text(className);
    ItemTail(text);
  }

  void SetExtendedStyle(DWORD exStyle) {
    words_[exStyleAt_] = LOWORD(exStyle);
    words_[exStyleAt_ + 1] = HIWORD(exStyle);
  }

  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void ItemHeader(DWORD style, short x, short y, short width, short height, WORD id) {
    if (words_.size() % 2) Word(0);  // items start on a DWORD boundary
    Dword(WS_CHILD | WS_VISIBLE | style);
    Dword(0);
    Word(static_cast<WORD>(x));
    Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(width));
    Word(static_cast<WORD>(height));
    Word(id);
  }
  void ItemTail(const wchar_t* text) {
    Text(text);
    Word(0);  // no creation data
    ++words_[countAt_];
  }

  void Word(WORD w) { words_.push_back(w); }
  void Dword(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  void Text(const wchar_t* s) {
    for (; *s; ++s) Word(static_cast<WORD>(*s));
    Word(0);
  }
  std::vector<WORD> words_;
  std::size_t countAt_ = 0;
  std::size_t exStyleAt_ = 0;
};

}  // namespace ui
