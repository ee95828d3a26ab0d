// What a request costs when the first service host refuses connections: HttpGet tries it, fails
// at once, and asks the other host. Compared, request by request, with a direct request to the
// host that answers. Prints table rows: medians of wall and client CPU time, their ratios, and the
// median of the paired differences in wall time.
#include "BareGet.h"
#include "CallSampling.h"
#include "TableOutput.h"
#include "TableRows.h"
#include "service/HttpGet.h"
#include "service/ServiceHosts.h"
#include "service/ServicePaths.h"
#include "standin/StandInService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWarmUp = 20;
constexpr int kRounds = 300;

// One HttpGet with the hosts in the given order; exits when it fails.
morvex::bench::Sample TimedRequest(const morvex::ServiceHostList& hosts, const std::string& path) {
    const morvex::ScopedServiceHosts scoped(hosts);
    return morvex::bench::TimeCall("failover_bench", [&] {
        std::string reply;
        std::string error;
        if (morvex::HttpGet(path, reply, error) != morvex::RequestEnd::kAnswered) {
            std::fprintf(stderr, "failover_bench: a request failed: %s\n", error.c_str());
            std::exit(1);
        }
        return true;
    });
}

bool Refuses(const morvex::ServiceHost& host) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(host.port);
    inet_pton(AF_INET, host.name.c_str(), &address.sin_addr);
    const bool refused =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno == ECONNREFUSED;
    close(fd);
    return refused;
}

} // namespace

int main() {
    // As in the program's set-up, both hosts use the same port; only the second one listens.
    morvex::standin::StandInService service;
    const auto bound = service.Start({{"127.0.0.2", 0}});
    const morvex::ServiceHost live{bound[0].address, bound[0].port};
    const morvex::ServiceHost refusing{"127.0.0.1", bound[0].port};
    if (!Refuses(refusing)) {
        std::fprintf(stderr, "failover_bench: 127.0.0.1:%u does not refuse connections\n",
                     static_cast<unsigned>(refusing.port));
        return 1;
    }
    const morvex::bench::TableOutput output;
    const std::string path = morvex::UpdatePath(morvex::bench::kToken, morvex::bench::kHostname);

    // HttpGet asks first the host under its cursor, which moves past each failed host and stays
    // there; so the hosts are put in the order that puts the wanted one under the cursor.
    int cursor = 0;
    const auto asking = [&](const morvex::ServiceHost& first, const morvex::ServiceHost& second) {
        return cursor == 0 ? morvex::ServiceHostList{first, second}
                           : morvex::ServiceHostList{second, first};
    };
    const auto samples =
        morvex::bench::SampleRounds({
                                        [&] {
                                            const auto sample =
                                                TimedRequest(asking(refusing, live), path);
                                            cursor ^= 1;
                                            return sample;
                                        },
                                        [&] { return TimedRequest(asking(live, refusing), path); },
                                    },
                                    kWarmUp, kRounds);
    std::vector<double> extraWall;
    for (std::size_t round = 0; round < samples[0].size(); ++round) {
        extraWall.push_back(samples[0][round].wallMicros - samples[1][round].wallMicros);
    }
    const auto failover = morvex::bench::Medians(samples[0]);
    const auto direct = morvex::bench::Medians(samples[1]);
    service.Stop();

    using morvex::bench::Median;
    using morvex::bench::PrintRow;
    const int table = output.Fd();
    const char* subject = "morvex HttpGet, first host refusing connections";
    PrintRow(table, "request with failover, wall µs", subject, failover.wallMicros,
             morvex::bench::Comparison{"direct request", direct.wallMicros});
    PrintRow(table, "request with failover, client CPU µs", subject, failover.cpuMicros,
             morvex::bench::Comparison{"direct request", direct.cpuMicros});
    PrintRow(table, "failover overhead, wall µs",
             "failover minus direct request (median of paired runs)", Median(extraWall));
    return 0;
}
