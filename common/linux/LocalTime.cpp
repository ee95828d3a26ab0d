/*
 * localtime_r fills the caller's own struct, so threads share no result buffer.
 */
#include "common/LocalTime.h"

namespace morvex {

std::optional<std::tm> LocalTime(std::time_t when) {
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) {
        return std::nullopt;
    }
    return local;
}

} // namespace morvex
