#include "win32/CTransparentStatic.h"

#include "win32/ImagePixels.h"

#include <optional>

namespace morvex {
namespace {

// The picture's own size at 100 %.
constexpr SIZE kImageSize{300, 80};

} // namespace

HBITMAP CTransparentStatic::Scaled(int width, int height) {
    if (m_scaled && m_scaledSize.cx == width && m_scaledSize.cy == height) {
        return m_scaled.get();
    }
    const bool larger = width > kImageSize.cx || height > kImageSize.cy;
    std::optional<ImagePixels> pixels = DecodePng(larger ? m_sharpImage : m_image, width, height);
    if (!pixels && larger) {
        pixels = DecodePng(m_image, width, height);
    }
    m_undecodable = !pixels;
    m_scaled = pixels ? MakeBitmapOverWhite(*pixels) : nullptr;
    m_scaledSize = {width, height};
    return m_scaled.get();
}

void CTransparentStatic::DrawItem(const DRAWITEMSTRUCT& item) {
    RECT client{};
    GetClientRect(item.hwndItem, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (m_undecodable || width <= 0 || height <= 0) {
        return;
    }
    HBITMAP picture = Scaled(width, height);
    if (picture == nullptr) {
        return;
    }
    // Composed beforehand over white at exactly the control's size: one copy to the screen.
    const UniqueMemoryDc source(CreateCompatibleDC(item.hDC));
    if (!source) {
        return;
    }
    const SelectedObject selected(source.get(), picture);
    BitBlt(item.hDC, 0, 0, width, height, source.get(), 0, 0, SRCCOPY);
}

} // namespace morvex
