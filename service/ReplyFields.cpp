/*
 * Turns numbers in the service's JSON replies into 32-bit ints and recognises one kind of refusal
 * by its wording. ReadInt goes by the type the parser stored, so a number is checked against the
 * int range before it is narrowed. ReadIntOr adds a default for an absent key and otherwise relies
 * on ReadInt.
 */
#include "service/ReplyFields.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace morvex {
namespace {

using Json = nlohmann::json;

constexpr std::int64_t kIntMin = std::numeric_limits<int>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();

[[noreturn]] void ThrowOutOfRange(const Json& value) {
    throw Json::out_of_range::create(406, "number out of the 32-bit range: " + value.dump(),
                                     &value);
}

} // namespace

int ReadInt(const Json& value) {
    switch (value.type()) {
    case Json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case Json::value_t::number_integer: {
        const auto number = value.get<std::int64_t>();
        if (number < kIntMin || number > kIntMax) {
            ThrowOutOfRange(value);
        }
        return static_cast<int>(number);
    }
    case Json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        // Compared as unsigned, because a value of 2^63 or more turned into int64 would become
        // negative and slip under kIntMax.
        if (number > static_cast<std::uint64_t>(kIntMax)) {
            ThrowOutOfRange(value);
        }
        return static_cast<int>(number);
    }
    case Json::value_t::number_float: {
        const double truncated = std::trunc(value.get<double>());
        // The fraction goes first, so 2147483647.9 passes as 2147483647 while 2147483648.0 throws.
        // The negated form also catches NaN, for which both comparisons are false.
        if (!(truncated >= static_cast<double>(kIntMin) &&
              truncated <= static_cast<double>(kIntMax))) {
            ThrowOutOfRange(value);
        }
        return static_cast<int>(truncated);
    }
    default:
        // The library's own conversion raises the type error with its usual text.
        return value.get<int>();
    }
}

int ReadIntOr(const Json& reply, const char* key, int fallback) {
    if (!reply.is_object()) {
        // Same error as a lookup with a default on a value that is no object.
        return reply.value(key, fallback);
    }
    const auto found = reply.find(key);
    // A key that is present but null does not give the fallback: ReadInt throws type_error for it.
    return found == reply.end() ? fallback : ReadInt(*found);
}

bool IsParamError(const std::string& desc) {
    return desc.find("param error") != std::string::npos;
}

} // namespace morvex
