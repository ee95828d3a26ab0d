#include "win32/ButtonImage.h"

#include "win32/DpiScale.h"
#include "win32/ImagePixels.h"

#include <optional>

namespace morvex {
namespace {

constexpr int kImageSide = 24;

} // namespace

void ButtonImage::Apply(HWND button, UINT dpi) {
    const int side = ScaleForDpi(kImageSide, dpi);
    const std::optional<ImagePixels> pixels =
        DecodePng(side > kImageSide ? m_sharpImage : m_image, side, side);
    if (!pixels) {
        return;
    }
    UniqueIcon icon = MakeIcon(*pixels);
    if (!icon) {
        return;
    }
    // Without BS_ICON in its style the button shows the image and its text side by side.
    SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon.get()));
    m_icon = std::move(icon);
}

} // namespace morvex
