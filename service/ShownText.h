#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvex {

// The most characters of one text from the service that the window shows. No address, day or
// message of the service comes near it, while a text near the 1 MiB reply cap would hold the
// window's thread for a quarter of a second in the status line and for minutes in the wrapping
// address box.
inline constexpr std::size_t kLongestShownText = 256;

// `text` (UTF-8, from a reply) as the window is to show it: whole up to kLongestShownText
// characters, else cut there and ended with "…". A cut text goes to the debug channel with its
// length and its first kLongestDebugText bytes (whole characters), in lines of at most
// kDebugPieceBytes bytes, each starting with `what`: enough to see what the service sent, while a
// reply near the 1 MiB cap, once a second, cannot flood the log.
std::string ShownText(std::string_view what, std::string_view text);

inline constexpr std::size_t kDebugPieceBytes = 3000;
inline constexpr std::size_t kLongestDebugText = 4096;

} // namespace morvex
