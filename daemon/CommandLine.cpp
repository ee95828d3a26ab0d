#include "daemon/CommandLine.h"

#include <getopt.h>

namespace morvex::daemon {

bool ParseCommandLine(int argc, char** argv, Options& options, std::string& error) {
    static const option kOptions[] = {
        {"config", required_argument, nullptr, 'c'},
        {"once", no_argument, nullptr, 'o'},
        {"check", no_argument, nullptr, 'k'},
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
    bool help = false;
    bool version = false;
    for (;;) {
        const int option = getopt_long(argc, argv, "+:c:dhV", kOptions, nullptr);
        if (option == -1) {
            break;
        }
        switch (option) {
        case 'c':
            options.configuration = optarg;
            break;
        case 'o':
            once = true;
            break;
        case 'k':
            check = true;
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
            error = std::string(argv[optind - 1]) + " needs a value";
            return false;
        default:
            error = "unknown option " + std::string(argv[optind - 1]);
            return false;
        }
    }
    if (optind < argc) {
        error = "unexpected argument \"" + std::string(argv[optind]) + "\"";
        return false;
    }
    if (once && check) {
        error = "--once and --check cannot be given together";
        return false;
    }
    options.mode = help      ? Options::Mode::kHelp
                   : version ? Options::Mode::kVersion
                   : once    ? Options::Mode::kOnce
                   : check   ? Options::Mode::kCheck
                             : Options::Mode::kRun;
    if (options.configuration.empty()) {
        error = "--config needs a file name";
        return false;
    }
    return true;
}

std::string UsageText() {
    return "Usage: morvexd [--config FILE] [--once | --check] [--debug]\n"
           "Keeps one host name of the dynamic DNS service pointed at this machine.\n"
           "\n"
           "  -c, --config FILE  the configuration (default " +
           std::string(kDefaultConfigurationPath) +
           ")\n"
           "      --once         one account query and one update, then exit: 0 when updated\n"
           "      --check        check the configuration and the token, then exit\n"
           "  -d, --debug        also log the diagnostic lines (each reply, each update)\n"
           "  -h, --help         this text\n"
           "  -V, --version      the version and the service hosts it was built for\n"
           "\n"
           "With no option it runs until stopped: SIGTERM or SIGINT stop it, SIGHUP reads the\n"
           "configuration again. The token comes from the systemd credential morvex-token or\n"
           "from token_file. Exit codes: 0 done, 1 the service refused the update, 64 bad\n"
           "command line, 69 no service host answered, 76 the answer could not be read,\n"
           "78 a configuration or token error. See morvexd(8).\n";
}

} // namespace morvex::daemon
