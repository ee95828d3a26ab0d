// Times one request to the local stand-in service: HttpGet as the program runs it (lock, libcurl
// global set-up, a new handle, failover logic), a whole address update (request, reading of the
// answer, display changes), and a bare libcurl GET of the same reply. Prints table rows: medians
// of wall time and of the CPU time of the calling thread (the client's own cost), each beside the
// bare GET measured in the same run.
#include "BareGet.h"
#include "TableOutput.h"
#include "TableRows.h"
#include "ThreadCpu.h"
#include "service/HttpGet.h"
#include "service/ServiceClient.h"
#include "service/ServiceHosts.h"
#include "service/ServicePaths.h"
#include "standin/StandInService.h"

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

// Runs the subjects in turn, round after round, so that a change in the machine's load falls on
// all of them alike; the figures come back in the subjects' order.
std::vector<Figures> Measure(const std::vector<std::function<bool()>>& subjects) {
    std::vector<std::vector<double>> wall(subjects.size());
    std::vector<std::vector<double>> cpu(subjects.size());
    for (int round = -kWarmUp; round < kRounds; ++round) {
        for (std::size_t i = 0; i < subjects.size(); ++i) {
            const auto start = WallClock::now();
            const double cpuStart = morvex::bench::ThreadCpuMicros();
            if (!subjects[i]()) {
                std::fprintf(stderr, "round_trip_bench: a request failed\n");
                std::exit(1);
            }
            const double cpuTaken = morvex::bench::ThreadCpuMicros() - cpuStart;
            const std::chrono::duration<double, std::micro> wallTaken = WallClock::now() - start;
            if (round >= 0) {
                cpu[i].push_back(cpuTaken);
                wall[i].push_back(wallTaken.count());
            }
        }
    }
    std::vector<Figures> figures;
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        figures.push_back({morvex::bench::Median(wall[i]), morvex::bench::Median(cpu[i])});
    }
    return figures;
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
    DiscardingDisplay display;
    morvex::ServiceClient client(display);
    int interval = 30;
    const morvex::bench::BareGet bareGet(bound[0].address, bound[0].port);
    const std::vector<Figures> figures = Measure({
        [&] {
            std::string reply;
            std::string error;
            return morvex::HttpGet(path, reply, error);
        },
        [&] {
            return client.UpdateDynDNS(morvex::bench::kToken, morvex::bench::kHostname, interval);
        },
        [&] { return bareGet.Once(); },
    });
    const Figures& request = figures[0];
    const Figures& update = figures[1];
    const Figures& bare = figures[2];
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
