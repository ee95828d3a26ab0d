#pragma once

#include <chrono>
#include <functional>

namespace morvex::testing {

// Looks at `done` every few milliseconds until it holds; false when `limit` passes first. The
// limit only bounds a failing test: it is generous for sanitizer builds on busy machines.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(30));

} // namespace morvex::testing
