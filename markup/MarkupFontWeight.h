#pragma once

namespace morvex {

// How heavy a markup text's letters are. The values are the usual 100 to 900 scale, which Qt's
// font weights and GDI's LOGFONT weights both use, so either toolkit takes the number as it is.
enum class MarkupFontWeight {
    Thin = 100,
    ExtraLight = 200,
    Light = 300,
    Normal = 400,
    Medium = 500,
    DemiBold = 600,
    Bold = 700,
    ExtraBold = 800,
    Black = 900,
};

} // namespace morvex
