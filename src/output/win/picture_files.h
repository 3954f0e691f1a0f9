// Pictures written as files: a bitmap encoded as BMP, JPEG or PNG by the
// Windows imaging component, and an enhanced metafile as a placeable
// Windows metafile.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "output/save_files.h"

namespace output::win {

// The bitmap's pixels in the format (Bmp, Jpeg at quality 90, Png); nullopt
// when the imaging component cannot encode them. COM must be initialised on
// the thread.
std::optional<std::string> EncodeBitmap(HBITMAP bitmap, PictureFile format);

// The EMF stream as a placeable WMF file; nullopt when it is no metafile or
// has no Windows metafile form.
std::optional<std::string> WmfFromEmf(const std::vector<std::uint8_t>& emf);

}  // namespace output::win
