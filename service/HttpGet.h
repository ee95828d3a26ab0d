#pragma once

#include <cstddef>
#include <string>

namespace morvex {

// The largest reply body taken; a larger one fails the attempt like a broken transfer.
inline constexpr std::size_t kMaxReplyBytes = 1024 * 1024;

// The error texts of our own (the others are libcurl's).
inline constexpr const char* kNoRequestHandleText = "Couldn't create a request handle";
inline constexpr const char* kReplyTooLargeText = "Reply larger than 1 MiB";

// One GET of `path` (path and percent-encoded query) from the service, one request at a time in
// the process, trying the other service host when the transfer fails. True when a transfer
// completed with status 200; `reply` then holds its body. On false, `error` says why.
bool HttpGet(const std::string& path, std::string& reply, std::string& error);

// libcurl's write callback: appends each delivery to the std::string behind `userdata`.
std::size_t WriteReplyChunk(char* data, std::size_t size, std::size_t count, void* userdata);

} // namespace morvex
