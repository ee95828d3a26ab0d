// Makes address updates in a row, as the worker makes them, against the stand-in service, and
// ends. Built for Windows and run under Wine and callgrind (bench/windows-bench.sh):
//   valgrind --tool=callgrind --collect-atstart=no --trace-children=yes wine update_rounds.exe ...
// collection is on only around each update after a few to warm up, and the counts are dumped
// after each, so neither Wine's start nor its other processes are counted.
//   update_rounds ADDRESS PORT ROUNDS
#include "service/DisplayHandOver.h"
#include "service/ServiceClient.h"
#include "service/ServiceHosts.h"

#include <callgrind.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// The stand-in's built-in demo account.
constexpr const char* kToken = "demo-token";
constexpr const char* kHostname = "home.example";
// Updates before the counted ones: the first connects and loads what the rest reuse.
constexpr int kWarmUp = 3;

class DiscardingDisplay final : public morvex::DisplayHandOver {
public:
    void HandOver(morvex::DisplayChange) override {}
};

bool ParseCount(std::string_view text, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

} // namespace

int main(int argc, char** argv) {
    int port = 0;
    int rounds = 0;
    if (argc != 4 || !ParseCount(argv[2], port) || port > 65535 || !ParseCount(argv[3], rounds)) {
        std::fprintf(stderr, "usage: update_rounds ADDRESS PORT ROUNDS\n");
        return 2;
    }
    const morvex::ScopedServiceHosts hosts(
        {morvex::ServiceHost{argv[1], static_cast<std::uint16_t>(port)},
         morvex::ServiceHost{argv[1], static_cast<std::uint16_t>(port)}});
    DiscardingDisplay display;
    morvex::ServiceClient client(display);
    int interval = 30;
    for (int round = -kWarmUp; round < rounds; ++round) {
        const bool counted = round >= 0;
        if (counted) {
            CALLGRIND_TOGGLE_COLLECT;
        }
        const bool updated = client.UpdateDynDNS(kToken, kHostname, interval);
        if (counted) {
            CALLGRIND_TOGGLE_COLLECT;
            CALLGRIND_DUMP_STATS;
        }
        if (!updated) {
            std::fprintf(stderr, "update_rounds: update %d failed\n", round + kWarmUp + 1);
            return 1;
        }
    }
    return 0;
}
