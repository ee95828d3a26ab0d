#pragma once

#include <windows.h>

namespace morvex {

// The density the program's sizes are given for: 100 %.
inline constexpr UINT kBaseDpi = USER_DEFAULT_SCREEN_DPI;

// `pixels` at 100 % as many pixels at `dpi`, rounded.
inline int ScaleForDpi(int pixels, UINT dpi) {
    return MulDiv(pixels, static_cast<int>(dpi), static_cast<int>(kBaseDpi));
}

} // namespace morvex
