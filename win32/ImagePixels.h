#pragma once

#include "win32/GdiObjects.h"

#include <windows.h>

#include <optional>
#include <span>
#include <vector>

namespace morvex {

// A picture as 32-bit blue, green, red, alpha pixels, top row first, alpha not multiplied in.
struct ImagePixels {
    int width = 0;
    int height = 0;
    std::vector<BYTE> bgra;
};

// The bytes of the program's PNG resource `id` (type "PNG"), which live as long as the process;
// empty when there is no such resource.
std::span<const BYTE> PngResource(int id);

// A PNG picture decoded and scaled to `width` × `height` with a filter fit for shrinking and for
// enlarging; nothing when it does not decode. Needs COM on the calling thread.
std::optional<ImagePixels> DecodePng(std::span<const BYTE> png, int width, int height);

// A 32-bit top-down bitmap of `width` × `height` whose pixels the caller reaches at `bits`.
UniqueBitmap NewDibSection(int width, int height, void*& bits);

// An icon of the picture's size, its edges as soft as the picture's alpha.
UniqueIcon MakeIcon(const ImagePixels& image);

// The picture laid over white as an opaque bitmap: what is transparent shows white, what is half
// transparent blends with it.
UniqueBitmap MakeBitmapOverWhite(const ImagePixels& image);

} // namespace morvex
