#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace morvex::bench {

// What a thread or a process has cost so far, read from /proc.
struct TaskCost {
    // Voluntary context switches: a thread makes one each time it goes to sleep, so each one
    // stands for a wake-up. Involuntary ones (preemption by other work) are left out.
    long long wakeups = 0;
    long long cpuNanos = 0;
};

// One thread, given by its /proc folder (/proc/PID/task/TID); nothing once it has ended.
std::optional<TaskCost> ReadTaskCost(const std::string& taskFolder);

// The cost of a process over a stretch, as rates, and its memory at the end of the stretch.
struct IdleCost {
    double wakeupsPerMinute = 0;
    double cpuMsPerMinute = 0;
    long long vmRssKb = 0;
    long long rssAnonKb = 0;
};

// Measures a running process for a stretch, summed over its threads; false when it ended
// meanwhile. The threads are looked at every `look`: one that starts in the stretch counts from
// zero, one that ends counts with what it had used when last seen, and children the process
// reaped count with their CPU time.
bool MeasureProcess(pid_t pid, std::chrono::milliseconds stretch, IdleCost& cost,
                    std::chrono::milliseconds look = std::chrono::milliseconds(100));

// Reads VmRSS and RssAnon of a process; false when it has none (ended, or a kernel thread).
bool ReadMemory(pid_t pid, long long& vmRssKb, long long& rssAnonKb);

// What a process holds at one moment: its memory, open descriptors and threads.
struct ProcessHolding {
    long long vmRssKb = 0;
    long long rssAnonKb = 0;
    long long fds = 0;
    long long threads = 0;
};

// Reads what a process holds; false when it has ended.
bool ReadHolding(pid_t pid, ProcessHolding& holding);

} // namespace morvex::bench
