// What the update worker thread alone costs while it waits between updates (the service asks
// every 30 s): its wake-ups and CPU time per minute, read from /proc over a stretch, and in the
// same stretch those of a thread that only sleeps 500 ms at a time (what a worker that looked at
// its stop flag twice a second would cost). Several stretches; prints table rows of the medians.
#include "ProcessCost.h"
#include "TableOutput.h"
#include "TableRows.h"
#include "service/ServiceHosts.h"
#include "standin/StandInService.h"
#include "worker/UpdateController.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
constexpr auto kStretch = 15s;
constexpr int kStretches = 3;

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
    double wakeupsPerMinute;
    double cpuMsPerMinute;
};

Rates PerMinute(const morvex::bench::TaskCost& before, const morvex::bench::TaskCost& after) {
    const double minutes = std::chrono::duration<double, std::ratio<60>>(kStretch).count();
    return {static_cast<double>(after.wakeups - before.wakeups) / minutes,
            static_cast<double>(after.cpuNanos - before.cpuNanos) / 1e6 / minutes};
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

    std::atomic<bool> stop{false};
    std::atomic<pid_t> floorTid{0};
    std::thread floor([&] {
        floorTid = static_cast<pid_t>(syscall(SYS_gettid));
        while (!stop) {
            std::this_thread::sleep_for(500ms);
        }
    });
    Quiet quiet;
    morvex::UpdateController controller(quiet, quiet, quiet);
    controller.OnBnClickedStart();
    std::this_thread::sleep_for(1s); // past the account query and the first update
    const std::string worker = FindThread(morvex::UpdateWorker::kThreadName);
    if (worker.empty() || floorTid == 0) {
        std::fprintf(stderr, "worker_idle_bench: no worker thread found\n");
        return 1;
    }
    const std::string floorTask = "/proc/self/task/" + std::to_string(floorTid.load());

    std::vector<double> workerWakeups, workerCpu, floorWakeups, floorCpu;
    for (int stretch = 0; stretch < kStretches; ++stretch) {
        // Both threads live through the whole run, so every read finds them.
        const auto workerBefore = morvex::bench::ReadTaskCost(worker).value();
        const auto floorBefore = morvex::bench::ReadTaskCost(floorTask).value();
        std::this_thread::sleep_for(kStretch);
        const Rates waiting = PerMinute(workerBefore, morvex::bench::ReadTaskCost(worker).value());
        const Rates bare = PerMinute(floorBefore, morvex::bench::ReadTaskCost(floorTask).value());
        workerWakeups.push_back(waiting.wakeupsPerMinute);
        workerCpu.push_back(waiting.cpuMsPerMinute);
        floorWakeups.push_back(bare.wakeupsPerMinute);
        floorCpu.push_back(bare.cpuMsPerMinute);
    }
    controller.OnBnClickedStop();
    stop = true;
    floor.join();
    service.Stop();

    using morvex::bench::Median;
    using morvex::bench::PrintRow;
    const char* subject = "update worker thread alone, waiting (interval 30 s)";
    const char* floorName = "floor: 500 ms sleep loop thread";
    PrintRow(output.Fd(), "idle CPU, ms/min", subject, Median(workerCpu),
             morvex::bench::Comparison{floorName, Median(floorCpu)});
    PrintRow(output.Fd(), "idle wake-ups, /min", subject, Median(workerWakeups),
             morvex::bench::Comparison{floorName, Median(floorWakeups)});
    return 0;
}
