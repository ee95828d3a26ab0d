#include "ProcessCost.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace morvex::bench {

std::optional<TaskCost> ReadTaskCost(const std::string& taskFolder) {
    TaskCost cost;
    std::ifstream status(taskFolder + "/status");
    bool found = false;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
            cost.wakeups = std::stoll(line.substr(line.find(':') + 1));
            found = true;
        }
    }
    std::ifstream schedstat(taskFolder + "/schedstat");
    if (!found || !(schedstat >> cost.cpuNanos)) {
        return std::nullopt;
    }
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

// Every thread of a process seen during a stretch: its cost when first and when last seen.
class ThreadFollower {
public:
    explicit ThreadFollower(pid_t pid) : m_folder("/proc/" + std::to_string(pid) + "/task") {}

    // `atStart`: the threads there now count from what they have used so far; threads first
    // seen later have started since, and count from zero.
    void Look(bool atStart) {
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator(m_folder, error)) {
            const std::optional<TaskCost> cost = ReadTaskCost(task.path());
            if (!cost) {
                continue; // ended just now: it keeps what it had when last seen
            }
            const std::string tid = task.path().filename();
            m_first.try_emplace(tid, atStart ? *cost : TaskCost{});
            m_last[tid] = *cost;
        }
    }

    TaskCost Used() const {
        TaskCost used;
        for (const auto& [tid, last] : m_last) {
            const TaskCost& first = m_first.at(tid);
            used.wakeups += last.wakeups - first.wakeups;
            used.cpuNanos += last.cpuNanos - first.cpuNanos;
        }
        return used;
    }

private:
    std::string m_folder;
    std::map<std::string, TaskCost> m_first;
    std::map<std::string, TaskCost> m_last;
};

} // namespace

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

namespace {

// The entries of a folder under /proc; -1 when it cannot be read.
long long CountEntries(const std::string& folder) {
    std::error_code error;
    long long count = 0;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        ++count;
    }
    return error ? -1 : count;
}

} // namespace

bool ReadHolding(pid_t pid, ProcessHolding& holding) {
    const std::string folder = "/proc/" + std::to_string(pid);
    if (!ReadMemory(pid, holding.vmRssKb, holding.rssAnonKb)) {
        return false;
    }
    holding.fds = CountEntries(folder + "/fd");
    holding.threads = CountEntries(folder + "/task");
    return holding.fds >= 0 && holding.threads >= 0;
}

bool MeasureProcess(pid_t pid, std::chrono::milliseconds stretch, IdleCost& cost,
                    std::chrono::milliseconds look) {
    using Clock = std::chrono::steady_clock;
    ThreadFollower threads(pid);
    const long long childrenBefore = ReapedChildrenNanos(pid);
    const auto start = Clock::now();
    threads.Look(true);
    for (auto now = Clock::now(); now - start < stretch; now = Clock::now()) {
        std::this_thread::sleep_for(std::min<Clock::duration>(look, start + stretch - now));
        threads.Look(false);
    }
    TaskCost used = threads.Used();
    used.cpuNanos += ReapedChildrenNanos(pid) - childrenBefore;
    if (!ReadMemory(pid, cost.vmRssKb, cost.rssAnonKb)) {
        return false;
    }
    const double minutes = std::chrono::duration<double, std::ratio<60>>(stretch).count();
    cost.wakeupsPerMinute = static_cast<double>(used.wakeups) / minutes;
    cost.cpuMsPerMinute = static_cast<double>(used.cpuNanos) / 1e6 / minutes;
    return true;
}

} // namespace morvex::bench
