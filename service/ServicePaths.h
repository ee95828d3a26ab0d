#pragma once

#include <string>
#include <string_view>

namespace morvex {

// RFC 3986 percent-encoding of a query value, byte by byte: letters, digits, "-", ".", "_" and
// "~" pass unchanged, every other byte becomes "%" and two upper-case hexadecimal digits.
std::string PercentEncode(std::string_view bytes);

// Path and query of the address update for `token` and `hostname`.
std::string UpdatePath(std::string_view token, std::string_view hostname);

// Path and query of the account status query for `token` and `hostname`.
std::string StatusPath(std::string_view token, std::string_view hostname);

} // namespace morvex
