// Times one request round trip to the local stand-in service: HttpGet as the program runs it
// (lock, libcurl global set-up, a new handle, failover logic) beside a bare libcurl GET of the
// same reply. Prints one markdown table of medians.
#include "service/CurlHandles.h"
#include "service/HttpGet.h"
#include "service/ServiceHosts.h"
#include "standin/StandInService.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWarmUp = 20;
constexpr int kRounds = 400;
const std::string kPath = "/api/dyndns/v2/update?token=demo-token&hostname=home.example";

struct Figures {
    double median;
    double p90;
};

Figures Measure(const std::function<bool()>& once) {
    for (int i = 0; i < kWarmUp; ++i) {
        once();
    }
    std::vector<double> micros;
    micros.reserve(kRounds);
    for (int i = 0; i < kRounds; ++i) {
        const auto start = Clock::now();
        if (!once()) {
            std::fprintf(stderr, "a request failed\n");
            std::exit(1);
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    return {micros[micros.size() / 2], micros[micros.size() * 9 / 10]};
}

std::size_t Discard(char*, std::size_t size, std::size_t count, void* reply) {
    static_cast<std::string*>(reply)->append(size * count, ' ');
    return size * count;
}

bool BareGet(const std::string& url) {
    const morvex::CurlEasyHandle handle = morvex::MakeCurlEasyHandle();
    std::string reply;
    curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &reply);
    return curl_easy_perform(handle.get()) == CURLE_OK;
}

} // namespace

int main() {
    morvex::standin::StandInService service;
    const auto bound = service.Start({{"127.0.0.1", 0}, {"127.0.0.2", 0}});
    const morvex::ScopedServiceHosts hosts({morvex::ServiceHost{bound[0].address, bound[0].port},
                                            morvex::ServiceHost{bound[1].address, bound[1].port}});

    // Each delivery prints a line on standard output; keep the table readable.
    const int table = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);

    const Figures request = Measure([] {
        std::string reply;
        std::string error;
        return morvex::HttpGet(kPath, reply, error);
    });
    curl_global_init(CURL_GLOBAL_ALL);
    const std::string url =
        "http://" + bound[0].address + ":" + std::to_string(bound[0].port) + kPath;
    const Figures bare = Measure([&] { return BareGet(url); });
    curl_global_cleanup();
    service.Stop();

    dprintf(table, "| round trip to the local stand-in (%d runs) | median µs | p90 µs |\n",
            kRounds);
    dprintf(table, "|---|---:|---:|\n");
    dprintf(table, "| HttpGet, address update | %.0f | %.0f |\n", request.median, request.p90);
    dprintf(table, "| bare libcurl GET, same reply | %.0f | %.0f |\n", bare.median, bare.p90);
    dprintf(table, "| ratio | %.2f | |\n", request.median / bare.median);
    close(devNull);
    close(table);
    return 0;
}
