/*
 * Encodes pixels held in memory as PNG bytes through the Windows Imaging Component, and builds
 * one-colour pictures to feed it. The encoder writes into a memory stream, which is then read back
 * into a vector, so no file is touched. Each COM failure becomes a std::runtime_error naming the
 * step. The calling thread must have COM initialised before EncodePng, or creating the factory
 * fails.
 */
#include "PngFile.h"

#include "common/windows/ComReference.h"

#include <wincodec.h>

#include <stdexcept>

namespace morvex::testing {
namespace {

void Check(HRESULT result, const char* what) {
    if (FAILED(result)) {
        throw std::runtime_error(std::string(what) + " failed");
    }
}

// The reference a COM call hands out through its last argument, held.
template <typename Interface, typename Call>
ComReference<Interface> Made(const char* what, Call call) {
    Interface* made = nullptr;
    // Throws before anything is wrapped, so a failed call leaves no reference to hold.
    Check(call(&made), what);
    return ComReference<Interface>(made);
}

} // namespace

std::vector<BYTE> EncodePng(const ImagePixels& image) {
    const auto factory = Made<IWICImagingFactory>("the imaging factory", [](auto** out) {
        return CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(out));
    });
    // TRUE hands the memory block to the stream, which frees it on its last release.
    const auto stream = Made<IStream>("CreateStreamOnHGlobal", [](auto** out) {
        return CreateStreamOnHGlobal(nullptr, TRUE, out);
    });
    const auto encoder = Made<IWICBitmapEncoder>("CreateEncoder", [&](auto** out) {
        return factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, out);
    });
    Check(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache), "the encoder");
    const auto frame = Made<IWICBitmapFrameEncode>(
        "CreateNewFrame", [&](auto** out) { return encoder->CreateNewFrame(out, nullptr); });
    Check(frame->Initialize(nullptr), "the frame");
    Check(frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height)),
          "SetSize");
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    Check(frame->SetPixelFormat(&format), "SetPixelFormat");
    // Rows are packed without padding: 300 × 80 gives a stride of 1200 and 96000 bytes.
    Check(frame->WritePixels(static_cast<UINT>(image.height), static_cast<UINT>(image.width) * 4,
                             static_cast<UINT>(image.bgra.size()),
                             const_cast<BYTE*>(image.bgra.data())),
          "WritePixels");
    // The frame must be committed before the encoder; only then is the PNG complete in the stream.
    Check(frame->Commit(), "the frame's commit");
    Check(encoder->Commit(), "the encoder's commit");

    STATSTG stat{};
    Check(stream->Stat(&stat, STATFLAG_NONAME), "Stat");
    std::vector<BYTE> bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
    const LARGE_INTEGER start{};
    // Writing moved the stream's position, and Read starts from there, so it goes back to the
    // start first.
    Check(stream->Seek(start, STREAM_SEEK_SET, nullptr), "Seek");
    ULONG read = 0;
    Check(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read), "Read");
    bytes.resize(read);
    return bytes;
}

ImagePixels Filled(int width, int height, COLORREF colour, BYTE alpha) {
    ImagePixels image{width, height, {}};
    image.bgra.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int pixel = 0; pixel < width * height; ++pixel) {
        // Red at the default alpha is stored as 0, 0, 255, 255.
        image.bgra.insert(image.bgra.end(),
                          {GetBValue(colour), GetGValue(colour), GetRValue(colour), alpha});
    }
    return image;
}

} // namespace morvex::testing
