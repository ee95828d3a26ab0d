#pragma once

#include "win32/ImagePixels.h"

#include <windows.h>

#include <vector>

namespace morvex::testing {

// `image` as the bytes of a PNG file (32 bits with alpha), as a picture of the program is stored.
std::vector<BYTE> EncodePng(const ImagePixels& image);

// A picture of `width` × `height` in one colour (blue, green, red, alpha).
ImagePixels Filled(int width, int height, COLORREF colour, BYTE alpha = 255);

} // namespace morvex::testing
