// Times one request to the local stand-in service: HttpGet as the program runs it (lock, libcurl
// global set-up, a new handle, failover logic), a whole address update (request, reading of the
// answer, display changes), and a bare libcurl GET of the same reply. Prints one markdown table
// of medians: wall time, and CPU time of the calling thread (the client's own cost).
#include "TableOutput.h"
#include "service/CurlHandles.h"
#include "service/HttpGet.h"
#include "service/ServiceClient.h"
#include "service/ServiceHosts.h"
#include "standin/StandInService.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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
const std::string kPath = "/api/dyndns/v2/update?token=demo-token&hostname=home.example";

struct Figures {
    double wallMedian;
    double wallP90;
    double cpuMedian;
};

double ThreadCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
            std::fprintf(stderr, "a request failed\n");
            std::exit(1);
        }
        cpu.push_back(ThreadCpuMicros() - cpuStart);
        wall.push_back(std::chrono::duration<double, std::micro>(WallClock::now() - start).count());
    }
    std::vector<double> sorted = wall;
    std::sort(sorted.begin(), sorted.end());
    return {Median(wall), sorted[sorted.size() * 9 / 10], Median(cpu)};
}

std::size_t Keep(char* data, std::size_t size, std::size_t count, void* reply) {
    static_cast<std::string*>(reply)->append(data, size * count);
    return size * count;
}

bool BareGet(const std::string& url) {
    const morvex::CurlEasyHandle handle = morvex::MakeCurlEasyHandle();
    std::string reply;
    curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &Keep);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &reply);
    return curl_easy_perform(handle.get()) == CURLE_OK;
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
    const int table = output.Fd();

    const Figures request = Measure([] {
        std::string reply;
        std::string error;
        return morvex::HttpGet(kPath, reply, error);
    });
    DiscardingDisplay display;
    morvex::ServiceClient client(display);
    int interval = 30;
    const Figures update =
        Measure([&] { return client.UpdateDynDNS("demo-token", "home.example", interval); });
    curl_global_init(CURL_GLOBAL_ALL);
    const std::string url =
        "http://" + bound[0].address + ":" + std::to_string(bound[0].port) + kPath;
    const Figures bare = Measure([&] { return BareGet(url); });
    curl_global_cleanup();
    service.Stop();

    dprintf(table,
            "| one request to the local stand-in (%d runs) | wall median µs | wall p90 µs | "
            "client CPU median µs | CPU ratio to bare GET |\n",
            kRounds);
    dprintf(table, "|---|---:|---:|---:|---:|\n");
    const auto row = [&](const char* name, const Figures& f) {
        dprintf(table, "| %s | %.0f | %.0f | %.0f | %.2f |\n", name, f.wallMedian, f.wallP90,
                f.cpuMedian, f.cpuMedian / bare.cpuMedian);
    };
    row("HttpGet", request);
    row("address update (UpdateDynDNS)", update);
    row("bare libcurl GET, same reply", bare);
    return 0;
}
