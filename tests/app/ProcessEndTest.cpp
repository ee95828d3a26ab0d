#include "HelperProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace morvex::testing {
namespace {

// What is in the standard streams' buffers comes out; nothing of the program's own clean-up runs
// (no exit handler, no static object's destructor), so nothing can tear down what a worker may
// still be using.
TEST(EndProcessNow, FlushesTheStreamsAndEndsWithTheCodeAtOnce) {
    for (const int code : {0, 1, 42}) {
        const ProcessResult run = RunHelper(HelperPath(), {"end-now", std::to_string(code)});
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, code);
        EXPECT_EQ(run.out, "to standard output\n");
        EXPECT_EQ(run.err, "to standard error\n");
    }
}

} // namespace
} // namespace morvex::testing
