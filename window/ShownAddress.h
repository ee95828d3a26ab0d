#pragma once

#include <string>
#include <string_view>

namespace morvex {

// The address the public IP box shows for `markup` (its narrow markup text), in UTF-8: the box's
// own reading of the markup, as a screen reader reads it out. So a text the service sent is told
// to the user cut, cleaned and spelled just as the box shows it. Empty when the box shows nothing.
std::string ShownAddress(std::string_view markup);

} // namespace morvex
