#pragma once

#include "common/UniqueFd.h"

#include <cstddef>
#include <string>

namespace morvex::daemon {

// What the open `file` holds from where it stands, at most `limit` + 1 bytes, so that the caller
// can tell a file larger than `limit`. Throws ConfigurationError ("WHAT: cannot be read: ...") on
// a read error.
std::string ReadAtMost(const UniqueFd& file, std::size_t limit, const std::string& what);

} // namespace morvex::daemon
