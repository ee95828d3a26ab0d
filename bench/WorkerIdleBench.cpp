// What an update worker costs while it waits between updates (the service asks every 30 s):
// wake-ups per second and CPU time per minute of the worker thread, read from /proc over a
// measured stretch, beside a bare loop that sleeps 500 ms at a time.
#include "ProcessCost.h"
#include "TableOutput.h"
#include "service/ServiceHosts.h"
#include "standin/StandInService.h"
#include "worker/UpdateController.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
constexpr auto kStretch = 20s;

std::string FindThread(const std::string& name) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string found;
        std::getline(comm, found);
        if (found == name) {
            return task.path();
        }
    }
    return {};
}

struct Rates {
    double wakeupsPerSecond;
    double cpuMsPerMinute;
};

Rates Measure(const std::string& task) {
    const morvex::bench::TaskCost before = morvex::bench::ReadTaskCost(task);
    std::this_thread::sleep_for(kStretch);
    const morvex::bench::TaskCost after = morvex::bench::ReadTaskCost(task);
    const double seconds = std::chrono::duration<double>(kStretch).count();
    return {static_cast<double>(after.switches - before.switches) / seconds,
            static_cast<double>(after.cpuNanos - before.cpuNanos) / 1e6 * 60.0 / seconds};
}

class Quiet final : public morvex::StartStopView,
                    public morvex::StartSettings,
                    public morvex::DisplayHandOver {
public:
    void ReadFields(std::string& token, std::string& hostname) override {
        token = "demo-token";
        hostname = "home.example";
    }
    void ShowMessage(const std::string&) override {}
    void ShowRunning(bool) override {}
    void StoreToken(const std::string&) override {}
    void StoreHostname(const std::string&) override {}
    void HandOver(morvex::DisplayChange) override {}
};

} // namespace

int main() {
    morvex::standin::StandInService service; // the demo account asks for updates every 30 s
    const auto bound = service.Start({{"127.0.0.1", 0}, {"127.0.0.2", 0}});
    const morvex::ScopedServiceHosts hosts({morvex::ServiceHost{bound[0].address, bound[0].port},
                                            morvex::ServiceHost{bound[1].address, bound[1].port}});
    const morvex::bench::TableOutput output;
    const int table = output.Fd();

    Quiet quiet;
    morvex::UpdateController controller(quiet, quiet, quiet);
    controller.OnBnClickedStart();
    std::this_thread::sleep_for(1s); // past the account query and the first update
    const std::string worker = FindThread(morvex::UpdateWorker::kThreadName);
    if (worker.empty()) {
        std::fprintf(stderr, "no worker thread found\n");
        return 1;
    }
    const Rates waiting = Measure(worker);
    controller.OnBnClickedStop();

    std::atomic<bool> stop{false};
    std::atomic<pid_t> floorTid{0};
    std::thread floor([&] {
        floorTid = static_cast<pid_t>(syscall(SYS_gettid));
        while (!stop) {
            std::this_thread::sleep_for(500ms);
        }
    });
    while (floorTid == 0) {
        std::this_thread::sleep_for(1ms);
    }
    const Rates bare = Measure("/proc/self/task/" + std::to_string(floorTid.load()));
    stop = true;
    floor.join();
    service.Stop();

    dprintf(table, "| waiting between updates (%lld s measured) | wake-ups/s | CPU ms/min |\n",
            static_cast<long long>(std::chrono::seconds(kStretch).count()));
    dprintf(table, "|---|---:|---:|\n");
    dprintf(table, "| update worker, service interval 30 s | %.2f | %.3f |\n",
            waiting.wakeupsPerSecond, waiting.cpuMsPerMinute);
    dprintf(table, "| floor: a bare loop sleeping 500 ms | %.2f | %.3f |\n", bare.wakeupsPerSecond,
            bare.cpuMsPerMinute);
    return 0;
}
