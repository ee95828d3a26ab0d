#pragma once

#include <string>
#include <string_view>

namespace morvex {

// The program keeps its texts in UTF-8 and speaks UTF-16 only at the wide Win32 calls. Each
// conversion is whole: a sequence that is no character becomes U+FFFD.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

} // namespace morvex
