#include "PngFile.h"

#include "win32/ComPointer.h"

#include <wincodec.h>

#include <stdexcept>

namespace morvex::testing {
namespace {

void Check(HRESULT result, const char* what) {
    if (FAILED(result)) {
        throw std::runtime_error(std::string(what) + " failed");
    }
}

} // namespace

std::vector<BYTE> EncodePng(const ImagePixels& image) {
    ComPointer<IWICImagingFactory> factory;
    ComPointer<IStream> stream;
    ComPointer<IWICBitmapEncoder> encoder;
    ComPointer<IWICBitmapFrameEncode> frame;
    Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                           IID_IWICImagingFactory, factory.PutVoid()),
          "the imaging factory");
    Check(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), "CreateStreamOnHGlobal");
    Check(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Put()), "CreateEncoder");
    Check(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), "the encoder");
    Check(encoder->CreateNewFrame(frame.Put(), nullptr), "CreateNewFrame");
    Check(frame->Initialize(nullptr), "the frame");
    Check(frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height)),
          "SetSize");
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    Check(frame->SetPixelFormat(&format), "SetPixelFormat");
    Check(frame->WritePixels(static_cast<UINT>(image.height), static_cast<UINT>(image.width) * 4,
                             static_cast<UINT>(image.bgra.size()),
                             const_cast<BYTE*>(image.bgra.data())),
          "WritePixels");
    Check(frame->Commit(), "the frame's commit");
    Check(encoder->Commit(), "the encoder's commit");

    STATSTG stat{};
    Check(stream->Stat(&stat, STATFLAG_NONAME), "Stat");
    std::vector<BYTE> bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
    const LARGE_INTEGER start{};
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
        image.bgra.insert(image.bgra.end(),
                          {GetBValue(colour), GetGValue(colour), GetRValue(colour), alpha});
    }
    return image;
}

} // namespace morvex::testing
