/*
 * Measures calls for the benchmarks. TimeCall turns one call into a Sample, SampleRounds gathers
 * such samples for several subjects in turn, and Medians reduces one subject's samples to a single
 * pair.
 */
#include "CallSampling.h"

#include "TableRows.h"
#include "ThreadCpu.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace morvex::bench {

Sample TimeCall(const char* program, const std::function<bool()>& call) {
    using WallClock = std::chrono::steady_clock;
    const auto start = WallClock::now();
    // The CPU clock is read inside the wall clock's span, at both ends, so its own reading cost
    // falls on the wall time.
    const double cpuStart = ThreadCpuMicros();
    if (!call()) {
        std::fprintf(stderr, "%s: a request failed\n", program);
        std::exit(1);
    }
    const double cpuTaken = ThreadCpuMicros() - cpuStart;
    const std::chrono::duration<double, std::micro> wallTaken = WallClock::now() - start;
    return {wallTaken.count(), cpuTaken};
}

std::vector<std::vector<Sample>> SampleRounds(const std::vector<std::function<Sample()>>& subjects,
                                              int warmUp, int rounds) {
    std::vector<std::vector<Sample>> samples(subjects.size());
    // Warm-up rounds have negative numbers: with warmUp 2 and rounds 3 it runs from -2 to 2 and
    // records 0, 1 and 2.
    for (int round = -warmUp; round < rounds; ++round) {
        for (std::size_t i = 0; i < subjects.size(); ++i) {
            const Sample sample = subjects[i]();
            if (round >= 0) {
                samples[i].push_back(sample);
            }
        }
    }
    return samples;
}

Sample Medians(const std::vector<Sample>& samples) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const Sample& sample : samples) {
        wall.push_back(sample.wallMicros);
        cpu.push_back(sample.cpuMicros);
    }
    // Each median is taken on its own, so the two may come from different calls.
    return {Median(wall), Median(cpu)};
}

} // namespace morvex::bench
