#pragma once

#include "daemon/Configuration.h"

#include <string>

namespace morvex::daemon {

struct Options {
    enum class Mode { kRun, kOnce, kCheck, kHelp, kVersion };
    Mode mode = Mode::kRun;
    std::string configuration = kDefaultConfigurationPath;
    bool debug = false;
};

// Reads the command line with getopt_long. False with `error` set for an unknown option, a
// missing value, a stray argument, or --once and --check together.
bool ParseCommandLine(int argc, char** argv, Options& options, std::string& error);

// The text of --help.
std::string UsageText();

} // namespace morvex::daemon
