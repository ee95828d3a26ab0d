// Feeds arbitrary bytes to the reading of both kinds of answer and to the expiry date check. Any
// crash, sanitizer report or escaping exception is a finding.
#include "common/DebugSink.h"
#include "service/DisplayHandOver.h"
#include "service/ServiceClient.h"

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>

namespace {

class DiscardingDisplay final : public morvex::DisplayHandOver {
public:
    void HandOver(morvex::DisplayChange) override {}
};

class DiscardingDebugSink final : public morvex::DebugSink {
public:
    void Write(std::string_view) override {}
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The "Error: " lines of malformed answers would drown the fuzzer's own output.
    std::cerr.setstate(std::ios::failbit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static DiscardingDebugSink sink;
    static const morvex::ScopedDebugSink quiet(sink);
    DiscardingDisplay display;
    morvex::ServiceClient client(display, [] { return std::time_t{1'900'000'000}; });

    const std::string body(reinterpret_cast<const char*>(data), size);
    std::string outcome;
    int interval = 30;
    client.ParseUpdateReply(body, outcome, interval);
    client.ParseAccountReply(body);
    client.ShowExpiry(body);
    return 0;
}
