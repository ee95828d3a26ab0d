#pragma once

#include "win32/GdiObjects.h"

#include <windows.h>

#include <span>

namespace morvex {

// The logo (an owner-drawn static with SS_NOTIFY, so a click reaches the window as STN_CLICKED
// with or without a picture): the picture stretched over the whole control in both directions,
// shown on white. Drawn from the picture twice as large where the control is larger than the
// picture, so it stays sharp at 150 % and 200 %. Until a picture decodes it draws nothing, and
// the window's background shows.
class CTransparentStatic {
public:
    // `image` and `sharpImage`: the PNG files of the picture (300 × 80) and of its copy twice as
    // large; they must outlive the object (the program's resources live as long as the process).
    CTransparentStatic(std::span<const BYTE> image, std::span<const BYTE> sharpImage)
        : m_image(image), m_sharpImage(sharpImage) {}

    // Paints the control for its owner's WM_DRAWITEM.
    void DrawItem(const DRAWITEMSTRUCT& item);

private:
    // The picture at the control's size, made once per size.
    HBITMAP Scaled(int width, int height);

    std::span<const BYTE> m_image;
    std::span<const BYTE> m_sharpImage;
    UniqueBitmap m_scaled;
    SIZE m_scaledSize{};
    bool m_undecodable = false; // the picture did not decode: nothing to draw, ever
};

} // namespace morvex
