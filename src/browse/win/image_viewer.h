// ImageView, the viewer's scroll box, with the picture ImageViewer inside it:
// a "Bitmap" clip (a BMP file) or a "Metafile" clip (an EMF stream), shown
// at its own size and scrolled, scaled to fit, or stretched.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "browse/viewer.h"
#include "ui/window.h"
#include "ui/gdi.h"

namespace browse::win {

class ImageView : public ui::Window {
 public:
  ImageView(HWND parent, int id);
  ~ImageView() override;

  HWND ImageViewer() const;

  // Each loads a payload in place of the picture; false, with the picture
  // as it was, when the bytes are not a picture of that kind.
  bool LoadBitmapFile(const std::vector<std::uint8_t>& bmp);
  bool LoadMetafile(const std::vector<std::uint8_t>& emf);

  void SetMode(ImageMode mode);
  // Places the picture for the mode and the box's size.
  void Fit();

  // The picture at its own size; empty when there is none.
  ui::UniqueBitmap AsBitmap() const;

 protected:
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  class Picture;
  class Viewer;

  void Place();
  void UpdateScrollBars();
  void Scroll(int bar, WORD request);
  void Show(std::unique_ptr<Picture> picture);

  std::unique_ptr<Picture> picture_;
  std::unique_ptr<Viewer> viewer_;
  ImageMode mode_ = ImageMode::Scroll;
  bool fitting_ = false;  // Fit's own scroll-bar changes resize the box
};

}  // namespace browse::win
