#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace morvex {

// Field names of the service's replies.
namespace reply_field {
inline constexpr const char* kCode = "code";
inline constexpr const char* kDesc = "desc";
inline constexpr const char* kIp = "ip";
inline constexpr const char* kTimeval = "timeval";
inline constexpr const char* kExpiredDatetime = "expired_datetime";
inline constexpr const char* kVipLevel = "vip_level";
} // namespace reply_field

// A reply's number as a 32-bit signed integer: a fraction is cut toward zero, true and false read
// as 1 and 0. Any other type, null included, throws nlohmann::json::type_error; a number outside
// the 32-bit range throws nlohmann::json::out_of_range, so that it never wraps.
int ReadInt(const nlohmann::json& value);

// `reply[key]` read with ReadInt, or `fallback` when the key is absent.
int ReadIntOr(const nlohmann::json& reply, const char* key, int fallback);

// A refusal whose description says the token or the host name is wrong.
bool IsParamError(const std::string& desc);

} // namespace morvex
