#include "ProcessCost.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace morvex::bench {

TaskCost ReadTaskCost(const std::string& taskFolder) {
    TaskCost cost;
    std::ifstream status(taskFolder + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.find("ctxt_switches:") != std::string::npos) {
            cost.switches += std::stoll(line.substr(line.find(':') + 1));
        }
    }
    std::ifstream schedstat(taskFolder + "/schedstat");
    schedstat >> cost.cpuNanos;
    return cost;
}

namespace {

// cutime and cstime of /proc/PID/stat, in nanoseconds. The command name may hold blanks and
// parentheses, so the fields are counted from the last ')'.
long long ReapedChildrenNanos(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto end = line.rfind(')');
    if (end == std::string::npos) {
        return 0;
    }
    std::istringstream fields(line.substr(end + 2));
    std::string field;
    long long children = 0;
    // After the name: state is field 3; cutime and cstime are fields 16 and 17.
    for (int number = 3; number <= 17 && fields >> field; ++number) {
        if (number >= 16) {
            children += std::stoll(field);
        }
    }
    return children * (1'000'000'000LL / sysconf(_SC_CLK_TCK));
}

} // namespace

TaskCost ReadProcessCost(pid_t pid) {
    TaskCost total;
    std::error_code error;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(folder, error)) {
        const TaskCost cost = ReadTaskCost(task.path());
        total.switches += cost.switches;
        total.cpuNanos += cost.cpuNanos;
    }
    total.cpuNanos += ReapedChildrenNanos(pid);
    return total;
}

bool ReadMemory(pid_t pid, long long& vmRssKb, long long& rssAnonKb) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    bool rss = false;
    bool anon = false;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            vmRssKb = std::stoll(line.substr(6));
            rss = true;
        } else if (line.rfind("RssAnon:", 0) == 0) {
            rssAnonKb = std::stoll(line.substr(8));
            anon = true;
        }
    }
    return rss && anon;
}

bool MeasureProcess(pid_t pid, std::chrono::milliseconds stretch, IdleCost& cost) {
    const TaskCost before = ReadProcessCost(pid);
    std::this_thread::sleep_for(stretch);
    const TaskCost after = ReadProcessCost(pid);
    if (!ReadMemory(pid, cost.vmRssKb, cost.rssAnonKb)) {
        return false;
    }
    const double minutes = std::chrono::duration<double, std::ratio<60>>(stretch).count();
    cost.wakeupsPerMinute = static_cast<double>(after.switches - before.switches) / minutes;
    cost.cpuMsPerMinute = static_cast<double>(after.cpuNanos - before.cpuNanos) / 1e6 / minutes;
    return true;
}

} // namespace morvex::bench
