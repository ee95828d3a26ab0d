// Measures what a running process costs over a stretch, the same way for every program the
// benchmarks compare:
//   process_cost PID SECONDS   prints "VmRSS_kB RssAnon_kB CPU_ms_per_min wake-ups_per_min"
//   process_cost --floor SECONDS   the same for a child that only sleeps 500 ms at a time
//   process_cost --holding PID     prints "VmRSS_kB,RssAnon_kB,fds,threads" at this moment (the
//                                  soak's samples)
#include "ProcessCost.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace {

pid_t StartFloorLoop() {
    const pid_t child = fork();
    if (child == 0) {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
    return child;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--holding") {
        morvex::bench::ProcessHolding holding;
        if (!morvex::bench::ReadHolding(static_cast<pid_t>(std::atol(argv[2])), holding)) {
            return 1;
        }
        std::printf("%lld,%lld,%lld,%lld\n", holding.vmRssKb, holding.rssAnonKb, holding.fds,
                    holding.threads);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: process_cost PID SECONDS | process_cost --floor SECONDS | "
                             "process_cost --holding PID\n");
        return 2;
    }
    const bool floor = std::string_view(argv[1]) == "--floor";
    const pid_t pid = floor ? StartFloorLoop() : static_cast<pid_t>(std::atol(argv[1]));
    const auto stretch = std::chrono::milliseconds(std::atol(argv[2]) * 1000);
    if (pid <= 0 || stretch.count() <= 0) {
        std::fprintf(stderr, "process_cost: a process id and a number of seconds are needed\n");
        return 2;
    }
    if (floor) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // past the start-up
    }
    morvex::bench::IdleCost cost;
    const bool measured = morvex::bench::MeasureProcess(pid, stretch, cost);
    if (floor) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (!measured) {
        std::fprintf(stderr, "process_cost: process %d ended during the measurement\n", pid);
        return 1;
    }
    std::printf("%lld %lld %.3f %.1f\n", cost.vmRssKb, cost.rssAnonKb, cost.cpuMsPerMinute,
                cost.wakeupsPerMinute);
    return 0;
}
