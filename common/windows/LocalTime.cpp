/*
 * localtime_s takes the result first and returns nonzero on failure, unlike localtime_r.
 */
#include "common/LocalTime.h"

namespace morvex {

std::optional<std::tm> LocalTime(std::time_t when) {
    std::tm local{};
    if (localtime_s(&local, &when) != 0) {
        return std::nullopt;
    }
    return local;
}

} // namespace morvex
