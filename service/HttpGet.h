#pragma once

#include "service/AddressFamily.h"

#include <atomic>
#include <cstddef>
#include <string>

namespace morvex {

// The largest reply body taken; a larger one fails the attempt like a broken transfer.
inline constexpr std::size_t kMaxReplyBytes = 1024 * 1024;

// The error texts of our own (the others are libcurl's, on every system).
inline constexpr const char* kNoRequestHandleText = "Couldn't create a request handle";
inline constexpr const char* kReplyTooLargeText = "Reply larger than 1 MiB";
inline constexpr const char* kFamilyNotOfferedText = "Address family cannot be chosen here";

// How one request ended.
enum class RequestEnd {
    kAnswered,    // a host answered with status 200; the reply holds its body
    kErrorStatus, // a host answered with another status
    kNoAnswer,    // no transfer completed, on either host
    kNotMade,     // the caller's stop flag was set by the time the request's turn came
};

// One GET of `path` (path and percent-encoded query) from the service, one request at a time in
// the process, trying the other service host when the transfer fails. On kAnswered `reply` holds
// the body; on kErrorStatus and kNoAnswer `error` says why. A request waits for the one before it
// to end; when `stop` (may be null) is set by then, it is not made: a worker told to stop while it
// waited must not start a request that nobody wants any more. Every transfer goes out over
// `family`.
RequestEnd HttpGet(const std::string& path, std::string& reply, std::string& error,
                   const std::atomic<bool>* stop = nullptr,
                   AddressFamily family = AddressFamily::kAny);

// Takes one delivery of the reply body (libcurl's write callback; the WinHTTP transfer calls it
// the same way): appends it to the std::string behind `userdata` and returns its length, or 0,
// appending nothing, when the reply would pass kMaxReplyBytes.
std::size_t WriteReplyChunk(char* data, std::size_t size, std::size_t count, void* userdata);

} // namespace morvex
