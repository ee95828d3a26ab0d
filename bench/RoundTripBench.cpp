// Times one request to the local stand-in service: HttpGet as the program runs it (lock, libcurl
// global set-up, a new handle, failover logic), a whole address update (request, reading of the
// answer, display changes), and a bare libcurl GET of the same reply. Prints table rows: medians
// of wall time and of the CPU time of the calling thread (the client's own cost), each beside the
// bare GET measured in the same run.
#include "BareGet.h"
#include "CallSampling.h"
#include "TableOutput.h"
#include "TableRows.h"
#include "service/HttpGet.h"
#include "service/ServiceClient.h"
#include "service/ServiceHosts.h"
#include "service/ServicePaths.h"
#include "standin/StandInService.h"

#include <string>
#include <vector>

namespace {

constexpr int kWarmUp = 20;
constexpr int kRounds = 400;
constexpr const char* kProgram = "round_trip_bench";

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
    using morvex::bench::TimeCall;
    const auto samples = morvex::bench::SampleRounds(
        {
            [&] {
                return TimeCall(kProgram, [&] {
                    std::string reply;
                    std::string error;
                    return morvex::HttpGet(path, reply, error) == morvex::RequestEnd::kAnswered;
                });
            },
            [&] {
                return TimeCall(kProgram, [&] {
                    return client.UpdateDynDNS(morvex::bench::kToken, morvex::bench::kHostname,
                                               interval);
                });
            },
            [&] { return TimeCall(kProgram, [&] { return bareGet.Once(); }); },
        },
        kWarmUp, kRounds);
    const auto request = morvex::bench::Medians(samples[0]);
    const auto update = morvex::bench::Medians(samples[1]);
    const auto bare = morvex::bench::Medians(samples[2]);
    service.Stop();

    using morvex::bench::PrintRow;
    const auto vsBare = [](double median) {
        return morvex::bench::Comparison{"bare libcurl GET, same reply", median};
    };
    const int table = output.Fd();
    PrintRow(table, "one request, wall µs", "morvex HttpGet", request.wallMicros,
             vsBare(bare.wallMicros));
    PrintRow(table, "one request, client CPU µs", "morvex HttpGet", request.cpuMicros,
             vsBare(bare.cpuMicros));
    PrintRow(table, "one update, wall µs", "morvex UpdateDynDNS (request, reading, display)",
             update.wallMicros, vsBare(bare.wallMicros));
    PrintRow(table, "one update, client CPU µs", "morvex UpdateDynDNS (request, reading, display)",
             update.cpuMicros, vsBare(bare.cpuMicros));
    return 0;
}
