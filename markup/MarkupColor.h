#pragma once

#include <cstdint>

namespace morvex {

// A colour of a markup text: red, green and blue from 0 to 255, and how opaque it is (255 fully).
// Each front end turns it into its own toolkit's colour where it draws.
struct MarkupColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;

    friend bool operator==(const MarkupColor&, const MarkupColor&) = default;
};

} // namespace morvex
