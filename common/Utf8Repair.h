#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvex {

// Length of the well-formed UTF-8 sequence that starts `text`, or 0 when it is ill-formed.
std::size_t WellFormedUtf8Length(std::string_view text);

// Replaces every maximal ill-formed subpart of `text` with U+FFFD, as Unicode recommends, so that
// what follows can rely on well-formed input.
std::string RepairUtf8(std::string_view text);

} // namespace morvex
