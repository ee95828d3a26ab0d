#pragma once

namespace morvex::outcome {

// Status line texts of the two service calls.
inline constexpr const char* kUpdateSucceeded = "同步成功";
inline constexpr const char* kUpdateFailed = "同步失败: ";
inline constexpr const char* kQueryFailed = "请求失败: ";
inline constexpr const char* kCheckTokenAndHost = "请检查TOKEN、域名是否输入正确";
inline constexpr const char* kJsonDecodeFailed = "json decode failed";

} // namespace morvex::outcome
