#pragma once

#include <functional>
#include <vector>

namespace morvex::bench {

// What one call took: wall time, and the CPU time of the calling thread (the client's own cost,
// whatever the service or the rest of the machine does meanwhile).
struct Sample {
    double wallMicros = 0;
    double cpuMicros = 0;
};

// Times `call`; a call that fails ends the program with "PROGRAM: a request failed".
Sample TimeCall(const char* program, const std::function<bool()>& call);

// Runs the subjects in turn, round after round, so that a change in the machine's load falls on
// all of them alike: `warmUp` rounds unrecorded, then `rounds` recorded. The samples come back in
// the subjects' order, one a round.
std::vector<std::vector<Sample>> SampleRounds(const std::vector<std::function<Sample()>>& subjects,
                                              int warmUp, int rounds);

// The medians of the wall and the CPU times.
Sample Medians(const std::vector<Sample>& samples);

} // namespace morvex::bench
