#pragma once

#include "win32/GdiObjects.h"

#include <windows.h>

#include <span>

namespace morvex {

// One of the program's 24 × 24 pictures on a push button, beside its text, drawn for the window's
// density: scaled from the picture, or from its copy twice as large where the screen asks for more
// than 24 pixels, so it stays sharp at 150 % and 200 %.
class ButtonImage {
public:
    // `image` and `sharpImage`: the PNG files of the picture and of its large copy; they must
    // outlive the object (the program's resources live as long as the process).
    ButtonImage(std::span<const BYTE> image, std::span<const BYTE> sharpImage)
        : m_image(image), m_sharpImage(sharpImage) {}

    // Puts the picture on `button` at `dpi`; called again when the density changes.
    void Apply(HWND button, UINT dpi);

private:
    std::span<const BYTE> m_image;
    std::span<const BYTE> m_sharpImage;
    UniqueIcon m_icon; // the button shows it but does not own it
};

} // namespace morvex
