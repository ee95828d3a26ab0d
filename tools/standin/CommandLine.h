#pragma once

#include "standin/StandInService.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvex::standin {

struct Options {
    std::vector<Endpoint> endpoints; // the defaults when none is given
    std::optional<std::string> accountsFile;
    bool quiet = false;
    bool help = false;
};

inline constexpr std::string_view kUsage =
    "usage: morvex-standin [--listen ADDR:PORT]... [--accounts FILE] [--quiet]\n"
    "  --listen ADDR:PORT  listen there (repeatable; port 0: any free port);\n"
    "                      default 127.0.0.1:8080 and 127.0.0.2:8080\n"
    "  --accounts FILE     also serve the accounts in FILE (JSON)\n"
    "  --quiet             do not print a line per request\n";

// "127.0.0.1:8080" -> {"127.0.0.1", 8080}; nothing when it is not of that form.
std::optional<Endpoint> ParseEndpoint(std::string_view text);

// Throws std::invalid_argument with a text for the user on bad arguments.
Options ParseCommandLine(const std::vector<std::string_view>& args);

} // namespace morvex::standin
