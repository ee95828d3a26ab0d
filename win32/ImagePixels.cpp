#include "win32/ImagePixels.h"

#include "common/windows/ComReference.h"

#include <wincodec.h>

#include <cstring>
#include <limits>
#include <span>

namespace morvex {

UniqueBitmap NewDibSection(int width, int height, void*& bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return UniqueBitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
}

std::span<const BYTE> PngResource(int id) {
    const HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) {
        return {};
    }
    // Resources belong to the loaded image and live as long as the process: nothing to free.
    return {static_cast<const BYTE*>(bytes), SizeofResource(module, found)};
}

std::optional<ImagePixels> DecodePng(std::span<const BYTE> bytes, int width, int height) {
    if (bytes.empty() || width <= 0 || height <= 0 ||
        bytes.size() > std::numeric_limits<DWORD>::max()) {
        return std::nullopt;
    }
    IWICImagingFactory* madeFactory = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(&madeFactory)))) {
        return std::nullopt;
    }
    const ComReference<IWICImagingFactory> factory(madeFactory);
    IWICStream* madeStream = nullptr;
    if (FAILED(factory->CreateStream(&madeStream))) {
        return std::nullopt;
    }
    const ComReference<IWICStream> stream(madeStream);
    IWICBitmapDecoder* madeDecoder = nullptr;
    // WIC only reads through the stream; the bytes themselves are never written.
    if (FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                            static_cast<DWORD>(bytes.size()))) ||
        FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr,
                                                WICDecodeMetadataCacheOnDemand, &madeDecoder))) {
        return std::nullopt;
    }
    const ComReference<IWICBitmapDecoder> decoder(madeDecoder);
    IWICBitmapFrameDecode* madeFrame = nullptr;
    if (FAILED(decoder->GetFrame(0, &madeFrame))) {
        return std::nullopt;
    }
    const ComReference<IWICBitmapFrameDecode> frame(madeFrame);
    IWICBitmapScaler* madeScaler = nullptr;
    if (FAILED(factory->CreateBitmapScaler(&madeScaler))) {
        return std::nullopt;
    }
    const ComReference<IWICBitmapScaler> scaler(madeScaler);
    IWICFormatConverter* madeConverter = nullptr;
    if (FAILED(scaler->Initialize(frame.get(), static_cast<UINT>(width), static_cast<UINT>(height),
                                  WICBitmapInterpolationModeFant)) ||
        FAILED(factory->CreateFormatConverter(&madeConverter))) {
        return std::nullopt;
    }
    const ComReference<IWICFormatConverter> converter(madeConverter);
    if (FAILED(converter->Initialize(scaler.get(), GUID_WICPixelFormat32bppBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom))) {
        return std::nullopt;
    }
    ImagePixels image{width, height, {}};
    const UINT stride = static_cast<UINT>(width) * 4;
    image.bgra.resize(static_cast<std::size_t>(stride) * static_cast<UINT>(height));
    if (FAILED(converter->CopyPixels(nullptr, stride, static_cast<UINT>(image.bgra.size()),
                                     image.bgra.data()))) {
        return std::nullopt;
    }
    return image;
}

UniqueIcon MakeIcon(const ImagePixels& image) {
    void* bits = nullptr;
    UniqueBitmap colour = NewDibSection(image.width, image.height, bits);
    // The alpha channel decides what shows; the mask, set where the picture is mostly
    // transparent, draws the disabled picture's outline (a greyed button's image).
    const std::size_t rowBytes = (static_cast<std::size_t>(image.width) + 15) / 16 * 2;
    std::vector<BYTE> maskBits(rowBytes * static_cast<std::size_t>(image.height), 0);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::size_t pixel = (static_cast<std::size_t>(y) * image.width + x) * 4;
            if (image.bgra[pixel + 3] < 128) {
                maskBits[y * rowBytes + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
            }
        }
    }
    UniqueBitmap mask(CreateBitmap(image.width, image.height, 1, 1, maskBits.data()));
    if (!colour || !mask) {
        return nullptr;
    }
    std::memcpy(bits, image.bgra.data(), image.bgra.size());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask.get();
    info.hbmColor = colour.get();
    // The icon gets copies of both bitmaps; ours go at the end of the scope.
    return UniqueIcon(CreateIconIndirect(&info));
}

UniqueBitmap MakeBitmapOverWhite(const ImagePixels& image) {
    void* bits = nullptr;
    UniqueBitmap bitmap = NewDibSection(image.width, image.height, bits);
    if (!bitmap) {
        return nullptr;
    }
    auto* out = static_cast<BYTE*>(bits);
    for (std::size_t at = 0; at + 3 < image.bgra.size(); at += 4) {
        const unsigned alpha = image.bgra[at + 3];
        for (std::size_t channel = 0; channel < 3; ++channel) {
            // Source over white: colour × alpha + white × (1 − alpha), rounded.
            const unsigned blended = image.bgra[at + channel] * alpha + 255 * (255 - alpha);
            out[at + channel] = static_cast<BYTE>((blended + 127) / 255);
        }
        out[at + 3] = 255;
    }
    return bitmap;
}

} // namespace morvex
