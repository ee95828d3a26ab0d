#pragma once

#include <string>
#include <string_view>

namespace morvex::testing {

// The reply body in tests/fixtures/replies/NAME.json, byte for byte: the tables here, the desktop
// fault matrix, the soak and the fuzzers' seeds share those files. Throws std::runtime_error when
// there is no such file.
std::string Reply(std::string_view name);

} // namespace morvex::testing
