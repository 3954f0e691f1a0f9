/*
 * Turns pictures held in memory into the bytes of a picture file, returned as a string. A bitmap
 * goes through a Windows Imaging Component encoder into a memory stream, whose content is copied
 * out once frame and encoder are committed. An enhanced metafile is converted by GDI to Windows
 * metafile records, from which PlaceableWmf builds the result together with the picture's size.
 * Both paths give nullopt rather than partial bytes when a step they depend on fails.
 */
#include "output/win/picture_files.h"

#include <wincodec.h>

#include "capture/clip_storage.h"
#include "ui/com.h"
#include "ui/gdi.h"

namespace output::win {
namespace {

// A null result makes EncodeBitmap refuse the format before it creates any imaging object.
const GUID* Container(PictureFile format) {
  switch (format) {
    case PictureFile::Bmp: return &GUID_ContainerFormatBmp;
    case PictureFile::Jpeg: return &GUID_ContainerFormatJpeg;
    case PictureFile::Png: return &GUID_ContainerFormatPng;
    default: return nullptr;
  }
}

// The whole content of a memory stream.
std::optional<std::string> StreamBytes(IStream* stream) {
  STATSTG stat{};
  HGLOBAL memory = nullptr;
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) ||
      FAILED(GetHGlobalFromStream(stream, &memory)))
    return std::nullopt;
  const void* data = GlobalLock(memory);
  if (!data) return std::nullopt;
  // The memory block can be larger than what was written, so the length comes from the stream. The
  // bytes are copied because the block still belongs to the stream and is freed with it.
  std::string bytes(static_cast<const char*>(data), static_cast<std::size_t>(stat.cbSize.QuadPart));
  GlobalUnlock(memory);
  return bytes;
}

}  // namespace

std::optional<std::string> EncodeBitmap(HBITMAP bitmap, PictureFile format) {
  const GUID* container = Container(format);
  if (!container || !bitmap) return std::nullopt;
  ui::ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Put()))))
    return std::nullopt;
  ui::ComPtr<IWICBitmap> source;
  UINT width = 0, height = 0;
  // Alpha is ignored because GDI drawing commonly leaves that byte zero, which would otherwise
  // read as fully transparent.
  if (FAILED(factory->CreateBitmapFromHBITMAP(bitmap, nullptr, WICBitmapIgnoreAlpha,
                                              source.Put())) ||
      FAILED(source->GetSize(&width, &height)) || width == 0 || height == 0)
    return std::nullopt;

  ui::ComPtr<IStream> stream;
  ui::ComPtr<IWICBitmapEncoder> encoder;
  ui::ComPtr<IWICBitmapFrameEncode> frame;
  ui::ComPtr<IPropertyBag2> options;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put())) ||
      FAILED(factory->CreateEncoder(*container, nullptr, encoder.Put())) ||
      FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(frame.Put(), options.Put())))
    return std::nullopt;
  if (format == PictureFile::Jpeg && options) {
    // An encoder without the option keeps its own quality.
    PROPBAG2 option{};
    option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT quality;
    VariantInit(&quality);
    quality.vt = VT_R4;
    quality.fltVal = 0.9f;
    // Has to come before the frame's Initialize, which takes the options.
    options->Write(1, &option, &quality);
  }
  // Only a request: SetPixelFormat replaces it with the closest format the encoder supports, so
  // the depth and the conversion below follow the answer.
  WICPixelFormatGUID pixelFormat = GUID_WICPixelFormat24bppBGR;
  if (FAILED(frame->Initialize(options.Get())) || FAILED(frame->SetSize(width, height)) ||
      FAILED(frame->SetPixelFormat(&pixelFormat)))
    return std::nullopt;
  UINT bitsPerPixel = 0;
  if (pixelFormat == GUID_WICPixelFormat24bppBGR) bitsPerPixel = 24;
  else if (pixelFormat == GUID_WICPixelFormat32bppBGR || pixelFormat == GUID_WICPixelFormat32bppBGRA)
    bitsPerPixel = 32;
  else
    return std::nullopt;

  ui::ComPtr<IWICBitmapSource> converted;
  if (FAILED(WICConvertBitmapSource(pixelFormat, source.Get(), converted.Put())))
    return std::nullopt;
  // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits take 15 bytes, and (15 + 3) &
  // ~3 gives 16.
  const UINT stride = (width * bitsPerPixel / 8 + 3) & ~3u;
  std::vector<BYTE> pixels(static_cast<std::size_t>(stride) * height);
  // The frame must be committed before the encoder, and the stream holds a complete file only
  // after both.
  if (FAILED(converted->CopyPixels(nullptr, stride, static_cast<UINT>(pixels.size()),
                                   pixels.data())) ||
      FAILED(frame->WritePixels(height, stride, static_cast<UINT>(pixels.size()),
                                pixels.data())) ||
      FAILED(frame->Commit()) || FAILED(encoder->Commit()))
    return std::nullopt;
  return StreamBytes(stream.Get());
}

std::optional<std::string> WmfFromEmf(const std::vector<std::uint8_t>& emf) {
  const std::optional<capture::PictureSize> size = capture::EmfPictureSize(emf);
  if (!size) return std::nullopt;
  HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(emf.size()), emf.data());
  if (!metafile) return std::nullopt;
  ui::ScreenDc screen;
  // Without a buffer the call only returns the size needed; the second call must fill exactly that
  // many bytes.
  const UINT length = GetWinMetaFileBits(metafile, 0, nullptr, MM_ANISOTROPIC, screen.Get());
  std::string records(length, '\0');
  const bool ok = length > 0 &&
                  GetWinMetaFileBits(metafile, length, reinterpret_cast<BYTE*>(records.data()),
                                     MM_ANISOTROPIC, screen.Get()) == length;
  // Freed before the result is checked, so that a failed conversion releases it too.
  DeleteEnhMetaFile(metafile);
  if (!ok) return std::nullopt;
  return PlaceableWmf(records, size->width, size->height, GetDeviceCaps(screen.Get(), LOGPIXELSX));
}

}  // namespace output::win
