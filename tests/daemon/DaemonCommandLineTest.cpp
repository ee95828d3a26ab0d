#include "BuildConfig.h"
#include "DaemonFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace morvex::testing {
namespace {

using DaemonCommandLine = DaemonFixture;

TEST_F(DaemonCommandLine, HelpVersionAndBadUse) {
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string output; // found in standard output
        std::string errors; // found in standard error
    };
    const std::string version = std::string("morvexd 2.0 (service hosts ") + build::kPrimaryHost +
                                " and " + build::kSecondaryHost + ")";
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
        {{"--once", "--check"},
         64,
         "",
         "only one of --once, --check, --status and --history can be given"},
        {{"--status", "--history"},
         64,
         "",
         "only one of --once, --check, --status and --history can be given"},
        {{"--history", "a.example", "b.example"}, 64, "", "unexpected argument \"b.example\""},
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
        if (c.code != 0) {
            EXPECT_EQ(run.output, "") << name;
        }
    }
    EXPECT_TRUE(m_service.Requests().empty());
}

// The exit codes the manual page lists under EXIT STATUS, each a ".B N" line.
std::vector<std::string> ManualExitCodes() {
    std::ifstream page(MORVEXD_MAN_PAGE);
    std::stringstream text;
    text << page.rdbuf();
    const std::string all = text.str();
    const std::size_t from = all.find(".SH EXIT STATUS");
    const std::size_t to = all.find(".SH", from + 1);
    const std::string section = all.substr(from, to - from);
    std::vector<std::string> codes;
    const std::regex code(R"(\.B (\d+)\n)");
    for (std::sregex_iterator at(section.begin(), section.end(), code), end; at != end; ++at) {
        codes.push_back((*at)[1]);
    }
    return codes;
}

// Scripts read the exit codes off --help as often as off the manual: each the manual lists is
// there.
TEST_F(DaemonCommandLine, HelpNamesEveryExitCode) {
    const std::vector<std::string> codes = ManualExitCodes();
    ASSERT_GE(codes.size(), 5U) << "no EXIT STATUS section read from " << MORVEXD_MAN_PAGE;
    const std::string help = RunDaemon(Folder(), {"--help"}).output;
    // Rejoined at the line ends, so that a code and its words may be split across lines.
    std::string words = std::regex_replace(help, std::regex("\\s+"), " ");
    for (const std::string& code : codes) {
        const std::regex named("(: | )" + code + " [a-z]");
        EXPECT_TRUE(std::regex_search(words, named)) << code << " is not in --help:\n" << help;
    }
}

} // namespace
} // namespace morvex::testing
