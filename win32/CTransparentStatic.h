#pragma once

#include "win32/GdiObjects.h"

#include <windows.h>

namespace morvex {

// The logo (an owner-drawn static with SS_NOTIFY, so a click reaches the window as STN_CLICKED
// with or without a picture): the picture stretched over the whole control in both directions,
// shown on white. Drawn from the picture twice as large where the control is larger than the
// picture, so it stays sharp at 150 % and 200 %. Until a picture decodes it draws nothing, and
// the window's background shows.
class CTransparentStatic {
public:
    // `image` and `sharpImage`: the PNG resources of the picture and of its large copy.
    CTransparentStatic(int image, int sharpImage) : m_image(image), m_sharpImage(sharpImage) {}

    // Paints the control for its owner's WM_DRAWITEM.
    void DrawItem(const DRAWITEMSTRUCT& item);

private:
    // The picture at the control's size, made once per size.
    HBITMAP Scaled(int width, int height);

    int m_image;
    int m_sharpImage;
    UniqueBitmap m_scaled;
    SIZE m_scaledSize{};
    bool m_undecodable = false; // the picture did not decode: nothing to draw, ever
};

} // namespace morvex
