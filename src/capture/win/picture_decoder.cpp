#include "capture/win/picture_decoder.h"

#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <vector>

#include "ui/com.h"

namespace capture::win {

namespace {

// COM for the imaging component, whichever thread decodes; on a thread
// where it is on already this only counts up and down again.
class ComScope {
 public:
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT result_;
};

const GUID& ContainerOf(EncodedFormat format) {
  switch (format) {
    case EncodedFormat::Png: return GUID_ContainerFormatPng;
    case EncodedFormat::Jpeg: return GUID_ContainerFormatJpeg;
    case EncodedFormat::Gif: return GUID_ContainerFormatGif;
  }
  return GUID_ContainerFormatPng;
}

// Rows are asked of the decoder a band at a time: the band's BGRA copy
// stays small beside the bitmap, and a decoder is called a few times only.
constexpr std::size_t kBandBytes = 4u << 20;

}  // namespace

std::optional<DecodedPicture> DecodePicture(EncodedFormat format, const Bytes& bytes) {
  if (!CheckEncodedPicture(format, bytes)) return std::nullopt;
  if (bytes.size() > 0xFFFFFFFFu) return std::nullopt;
  ComScope com;
  ui::ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Put()))))
    return std::nullopt;
  ui::ComPtr<IWICStream> stream;
  // The stream reads the bytes in place; they outlive every object here.
  if (FAILED(factory->CreateStream(stream.Put())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                          static_cast<DWORD>(bytes.size()))))
    return std::nullopt;
  // The decoder of the format offered, not whichever one the bytes suit.
  ui::ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoder(ContainerOf(format), nullptr, decoder.Put())) ||
      FAILED(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand)))
    return std::nullopt;
  ui::ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.Put()))) return std::nullopt;
  UINT width = 0, height = 0;
  if (FAILED(frame->GetSize(&width, &height)) || width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
      !IsDecodedPictureKept(static_cast<int>(width), static_cast<int>(height)))
    return std::nullopt;
  ui::ComPtr<IWICBitmapSource> bgra;
  if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.Get(), bgra.Put())))
    return std::nullopt;

  DecodedPicture picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  BmpCanvas canvas = NewBmpCanvas(picture.width, picture.height);
  if (canvas.file.empty()) return std::nullopt;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  const UINT bandRows =
      static_cast<UINT>(std::clamp<std::size_t>(kBandBytes / rowBytes, 1, height));
  std::vector<BYTE> band(rowBytes * bandRows);
  for (UINT top = 0; top < height; top += bandRows) {
    const UINT rows = std::min(bandRows, height - top);
    const WICRect rect{0, static_cast<INT>(top), static_cast<INT>(width), static_cast<INT>(rows)};
    if (FAILED(bgra->CopyPixels(&rect, static_cast<UINT>(rowBytes),
                                static_cast<UINT>(rowBytes * rows), band.data())))
      return std::nullopt;
    for (UINT y = 0; y < rows; ++y) {
      BgraOntoWhite(band.data() + rowBytes * y, width,
                    canvas.Row(static_cast<int>(top + y), picture.height));
    }
  }
  picture.bmp = std::move(canvas.file);
  return picture;
}

}  // namespace capture::win
