#include "BuildConfig.h"
#include "DaemonFixture.h"

#include <gtest/gtest.h>

namespace morvex::testing {
namespace {

using DaemonCommandLine = DaemonFixture;

TEST_F(DaemonCommandLine, HelpVersionAndBadUse) {
    // Both texts are sought as parts of the stream, so an empty one matches whatever was printed.
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string output; // found in standard output
        std::string errors; // found in standard error
    };
    // The host names come from the build's configuration, so the expected text follows the build.
    const std::string version = std::string("morvexd 2.0 (service hosts ") + build::kPrimaryHost +
                                " and " + build::kSecondaryHost + ")";
    // In "-xd" and "-dx" the unknown letter is named wherever it stands in the group; in "-dc" the
    // c comes last, with nothing after it to be its value.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: morvexd [--config FILE]", ""},
        {{"-h"}, 0, "--once", ""},
        {{"--version"}, 0, version, ""},
        {{"--frobnicate"}, 64, "", "morvexd: unknown option --frobnicate\nUsage:"},
        {{"--frobnicate=1"}, 64, "", "morvexd: unknown option --frobnicate\nUsage:"},
        {{"-xd"}, 64, "", "morvexd: unknown option -x\nUsage:"},
        {{"-dx"}, 64, "", "morvexd: unknown option -x\nUsage:"},
        {{"--once=yes"}, 64, "", "morvexd: --once takes no value\nUsage:"},
        {{"-c"}, 64, "", "morvexd: -c needs a value\nUsage:"},
        {{"-dc"}, 64, "", "morvexd: -c needs a value\nUsage:"},
        {{"--config"}, 64, "", "morvexd: --config needs a value"},
        {{"--config", ""}, 64, "", "morvexd: --config needs a file name"},
        {{"--once", "--check"}, 64, "", "--once and --check cannot be given together"},
        {{"extra"}, 64, "", "morvexd: unexpected argument \"extra\""},
    };
    for (const Case& c : cases) {
        const FinishedRun run = RunDaemon(Folder(), c.arguments);
        const std::string name = c.arguments.front();
        // Each complaint is about what was typed, never the program's own path.
        EXPECT_EQ(run.errors.find(MORVEXD_PATH), std::string::npos) << name;
        EXPECT_EQ(run.end.code, c.code) << name;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << name << ": " << run.output;
        EXPECT_NE(run.errors.find(c.errors), std::string::npos) << name << ": " << run.errors;
        // The search above proves nothing for an empty c.output, so a failing run's standard
        // output is compared whole.
        if (c.code != 0) {
            EXPECT_EQ(run.output, "") << name;
        }
    }
    EXPECT_TRUE(m_service.Requests().empty());
}

} // namespace
} // namespace morvex::testing
