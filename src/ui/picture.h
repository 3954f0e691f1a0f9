// Picture files (JPEG, BMP, PNG …) decoded by the Windows imaging component.
#pragma once

#include <string>

#include "ui/window.h"

namespace ui {

// A 32-bit top-down DIB section of the picture; empty when the file is
// missing or cannot be decoded. COM must be initialised on the thread.
UniqueBitmap LoadPictureFile(const std::wstring& path);

}  // namespace ui
