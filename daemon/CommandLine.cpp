#include "daemon/CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <string_view>

namespace morvex::daemon {
namespace {

// The option getopt_long stopped at, as the user wrote it: a long one up to its "=", else the one
// letter it found wrong (optopt) among a group of short ones.
std::string OptionNamed(std::string_view argument) {
    if (argument.starts_with("--")) {
        return std::string(argument.substr(0, argument.find('=')));
    }
    return std::string("-") + static_cast<char>(optopt);
}

} // namespace

bool ParseCommandLine(int argc, char** argv, Options& options, std::string& error) {
    static const option kOptions[] = {
        {"config", required_argument, nullptr, 'c'},
        {"once", no_argument, nullptr, 'o'},
        {"check", no_argument, nullptr, 'k'},
        {"status", no_argument, nullptr, 's'},
        {"history", no_argument, nullptr, 'H'},
        {"debug", no_argument, nullptr, 'd'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    // getopt_long keeps its place in globals; start afresh, and say nothing itself.
    optind = 0;
    opterr = 0;
    bool once = false;
    bool check = false;
    bool status = false;
    bool history = false;
    bool help = false;
    bool version = false;
    for (;;) {
        // The argument getopt_long reads from; it moves past a group of short options ("-dx")
        // only after their last one.
        const int reading = std::max(optind, 1);
        const std::string_view argument = reading < argc ? argv[reading] : "";
        const int option = getopt_long(argc, argv, "+:c:dhV", kOptions, nullptr);
        if (option == -1) {
            // --history's host name may stand among the options.
            if (history && options.historyHostname.empty() && optind < argc &&
                argv[optind][0] != '-') {
                options.historyHostname = argv[optind++];
                continue;
            }
            break;
        }
        switch (option) {
        case 'c':
            options.configuration = optarg;
            options.configurationNamed = true;
            break;
        case 'o':
            once = true;
            break;
        case 'k':
            check = true;
            break;
        case 's':
            status = true;
            break;
        case 'H':
            history = true;
            break;
        case 'd':
            options.debug = true;
            break;
        case 'h':
            help = true;
            break;
        case 'V':
            version = true;
            break;
        case ':':
            error = OptionNamed(argument) + " needs a value";
            return false;
        default: {
            // A long option it knows (optopt is then its letter) given a value it does not take.
            const bool valueGiven =
                argument.starts_with("--") && argument.find('=') != std::string_view::npos;
            error = valueGiven && optopt != 0 ? OptionNamed(argument) + " takes no value"
                                              : "unknown option " + OptionNamed(argument);
            return false;
        }
        }
    }
    if (optind < argc) {
        error = "unexpected argument \"" + std::string(argv[optind]) + "\"";
        return false;
    }
    if (int(once) + int(check) + int(status) + int(history) > 1) {
        error = "only one of --once, --check, --status and --history can be given";
        return false;
    }
    options.mode = help      ? Options::Mode::kHelp
                   : version ? Options::Mode::kVersion
                   : once    ? Options::Mode::kOnce
                   : check   ? Options::Mode::kCheck
                   : status  ? Options::Mode::kStatus
                   : history ? Options::Mode::kHistory
                             : Options::Mode::kRun;
    if (options.configuration.empty()) {
        error = "--config needs a file name";
        return false;
    }
    return true;
}

std::string UsageText() {
    return "Usage: morvexd [--config FILE] [--once | --check | --status | --history [HOSTNAME]]\n"
           "               [--debug]\n"
           "Keeps host names of the dynamic DNS service pointed at this machine.\n"
           "\n"
           "  -c, --config FILE  the configuration (default " +
           std::string(kDefaultConfigurationPath) +
           ")\n"
           "      --once         one account query and one update of each host name, then exit\n"
           "                     with the worst outcome's code: 0 when all were updated\n"
           "      --check        check the configuration and the token, then exit\n"
           "      --status       each host name's last outcome; 0 when all are up to date\n"
           "      --history      the address changes recorded, oldest first (of HOSTNAME only)\n"
           "  -d, --debug        also log the diagnostic lines (each reply, each update)\n"
           "  -h, --help         this text\n"
           "  -V, --version      the version and the service hosts it was built for\n"
           "\n"
           "With no option it runs until stopped: SIGTERM or SIGINT stop it, SIGHUP reads the\n"
           "configuration again. Without --config and with no file there, the keys come from\n"
           "the environment (MORVEX_HOSTNAME, MORVEX_ADDRESS_FAMILY, ...). The token comes\n"
           "from the systemd credential morvex-token or from token_file. Exit codes: 0 done,\n"
           "1 the service refused the update (--status: not up to date), 64 bad command line,\n"
           "69 no service host answered, 75 a host answered with an HTTP error status, 76 the\n"
           "answer could not be read, 78 a configuration or token error.\n"
           "See morvexd(8).\n";
}

} // namespace morvex::daemon
