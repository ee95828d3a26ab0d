// What a request costs when the first service host refuses connections: HttpGet tries it, fails
// at once, and asks the other host. Compared, request by request, with a direct request to the
// host that answers. Prints table rows: medians of wall and client CPU time, their ratios, and the
// median of the paired differences in wall time.
#include "BareGet.h"
#include "TableOutput.h"
#include "TableRows.h"
#include "ThreadCpu.h"
#include "service/HttpGet.h"
#include "service/ServiceHosts.h"
#include "service/ServicePaths.h"
#include "standin/StandInService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using WallClock = std::chrono::steady_clock;
constexpr int kWarmUp = 20;
constexpr int kRounds = 300;

struct Sample {
    double wallMicros;
    double cpuMicros;
};

// One HttpGet with the hosts in the given order; exits when it fails.
Sample TimedRequest(const morvex::ServiceHostList& hosts, const std::string& path) {
    const morvex::ScopedServiceHosts scoped(hosts);
    std::string reply;
    std::string error;
    const auto start = WallClock::now();
    const double cpuStart = morvex::bench::ThreadCpuMicros();
    if (!morvex::HttpGet(path, reply, error)) {
        std::fprintf(stderr, "failover_bench: a request failed: %s\n", error.c_str());
        std::exit(1);
    }
    return {std::chrono::duration<double, std::micro>(WallClock::now() - start).count(),
            morvex::bench::ThreadCpuMicros() - cpuStart};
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
    std::vector<double> failoverWall, failoverCpu, directWall, directCpu, extraWall;
    for (int round = -kWarmUp; round < kRounds; ++round) {
        const Sample failover = TimedRequest(asking(refusing, live), path);
        cursor ^= 1;
        const Sample direct = TimedRequest(asking(live, refusing), path);
        if (round >= 0) {
            failoverWall.push_back(failover.wallMicros);
            failoverCpu.push_back(failover.cpuMicros);
            directWall.push_back(direct.wallMicros);
            directCpu.push_back(direct.cpuMicros);
            extraWall.push_back(failover.wallMicros - direct.wallMicros);
        }
    }
    service.Stop();

    using morvex::bench::Median;
    using morvex::bench::PrintRow;
    const int table = output.Fd();
    const char* subject = "morvex HttpGet, first host refusing connections";
    PrintRow(table, "request with failover, wall µs", subject, Median(failoverWall),
             morvex::bench::Comparison{"direct request", Median(directWall)});
    PrintRow(table, "request with failover, client CPU µs", subject, Median(failoverCpu),
             morvex::bench::Comparison{"direct request", Median(directCpu)});
    PrintRow(table, "failover overhead, wall µs",
             "failover minus direct request (median of paired runs)", Median(extraWall));
    return 0;
}
