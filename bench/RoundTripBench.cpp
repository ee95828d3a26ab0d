// Times one request to the local stand-in service: HttpGet as the program runs it (lock, libcurl
// global set-up, a new handle, failover logic), a whole address update (request, reading of the
// answer, display changes), and a bare libcurl GET of the same reply. Prints table rows: medians
// of wall time and of the CPU time of the calling thread (the client's own cost), each beside the
// bare GET measured in the same run.
#include "BareGet.h"
#include "TableOutput.h"
#include "TableRows.h"
#include "service/HttpGet.h"
#include "service/ServiceClient.h"
#include "service/ServiceHosts.h"
#include "service/ServicePaths.h"
#include "standin/StandInService.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using WallClock = std::chrono::steady_clock;
constexpr int kWarmUp = 20;
constexpr int kRounds = 400;

struct Figures {
    double wallMedian;
    double cpuMedian;
};

double ThreadCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

Figures Measure(const std::function<bool()>& once) {
    for (int i = 0; i < kWarmUp; ++i) {
        once();
    }
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = WallClock::now();
        const double cpuStart = ThreadCpuMicros();
        if (!once()) {
            std::fprintf(stderr, "round_trip_bench: a request failed\n");
            std::exit(1);
        }
        cpu.push_back(ThreadCpuMicros() - cpuStart);
        wall.push_back(std::chrono::duration<double, std::micro>(WallClock::now() - start).count());
    }
    return {morvex::bench::Median(wall), morvex::bench::Median(cpu)};
}

class DiscardingDisplay final : public morvex::DisplayHandOver {
public:
    void HandOver(morvex::DisplayChange) override {}
};

} // namespace

int main() {
    morvex::standin::StandInService service;
    const auto bound = service.Start({{"127.0.0.1", 0}, {"127.0.0.2", 0}});
    const morvex::ScopedServiceHosts hosts({morvex::ServiceHost{bound[0].address, bound[0].port},
                                            morvex::ServiceHost{bound[1].address, bound[1].port}});

    const morvex::bench::TableOutput output;

    const std::string path = morvex::UpdatePath(morvex::bench::kToken, morvex::bench::kHostname);
    const Figures request = Measure([&] {
        std::string reply;
        std::string error;
        return morvex::HttpGet(path, reply, error);
    });
    DiscardingDisplay display;
    morvex::ServiceClient client(display);
    int interval = 30;
    const Figures update = Measure([&] {
        return client.UpdateDynDNS(morvex::bench::kToken, morvex::bench::kHostname, interval);
    });
    const morvex::bench::BareGet bareGet(bound[0].address, bound[0].port);
    const Figures bare = Measure([&] { return bareGet.Once(); });
    service.Stop();

    using morvex::bench::PrintRow;
    const auto vsBare = [](double median) {
        return morvex::bench::Comparison{"bare libcurl GET, same reply", median};
    };
    const int table = output.Fd();
    PrintRow(table, "one request, wall µs", "morvex HttpGet", request.wallMedian,
             vsBare(bare.wallMedian));
    PrintRow(table, "one request, client CPU µs", "morvex HttpGet", request.cpuMedian,
             vsBare(bare.cpuMedian));
    PrintRow(table, "one update, wall µs", "morvex UpdateDynDNS (request, reading, display)",
             update.wallMedian, vsBare(bare.wallMedian));
    PrintRow(table, "one update, client CPU µs", "morvex UpdateDynDNS (request, reading, display)",
             update.cpuMedian, vsBare(bare.cpuMedian));
    return 0;
}
