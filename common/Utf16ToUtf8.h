#pragma once

#include <string>
#include <string_view>

namespace morvex {

// UTF-16 as UTF-8, whole; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

} // namespace morvex
