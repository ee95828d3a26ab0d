#pragma once

#include "daemon/Configuration.h"

#include <string>

namespace morvex::daemon {

struct Options {
    enum class Mode { kRun, kOnce, kCheck, kStatus, kHistory, kHelp, kVersion };
    Mode mode = Mode::kRun;
    std::string configuration = kDefaultConfigurationPath;
    bool configurationNamed = false; // --config was given
    bool debug = false;
    std::string historyHostname; // --history's host name; empty: all of them
};

// Reads the command line with getopt_long. False with `error` set for an unknown option, a
// missing value, a stray argument (one host name may follow --history), or more than one of
// --once, --check, --status and --history.
bool ParseCommandLine(int argc, char** argv, Options& options, std::string& error);

// The text of --help.
std::string UsageText();

} // namespace morvex::daemon
