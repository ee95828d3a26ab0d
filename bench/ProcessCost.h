#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace morvex::bench {

// What a thread or a process has cost so far, read from /proc.
struct TaskCost {
    long long switches = 0; // voluntary and involuntary context switches: each one a wake-up
    long long cpuNanos = 0;
};

// One thread, given by its /proc folder (/proc/PID/task/TID).
TaskCost ReadTaskCost(const std::string& taskFolder);

// A whole process: the sum over its live threads, plus the CPU time of children it has reaped.
// Switches of threads that ended in between are not counted.
TaskCost ReadProcessCost(pid_t pid);

// The cost of a process over a stretch, as rates, and its memory at the end of the stretch.
struct IdleCost {
    double wakeupsPerMinute = 0;
    double cpuMsPerMinute = 0;
    long long vmRssKb = 0;
    long long rssAnonKb = 0;
};

// Measures a running process for a stretch; false when it ended meanwhile.
bool MeasureProcess(pid_t pid, std::chrono::milliseconds stretch, IdleCost& cost);

// Reads VmRSS and RssAnon of a process; false when it has none (ended, or a kernel thread).
bool ReadMemory(pid_t pid, long long& vmRssKb, long long& rssAnonKb);

} // namespace morvex::bench
