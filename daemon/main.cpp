// morvexd: the updates of the desktop program on a machine without a desktop, under systemd.
#include "BuildConfig.h"
#include "daemon/CommandLine.h"
#include "daemon/DaemonLog.h"
#include "daemon/OnceRun.h"
#include "daemon/ServiceRun.h"
#include "daemon/Settings.h"
#include "daemon/StateFile.h"
#include "daemon/StateReport.h"
#include "daemon/TargetUpdates.h"
#include "daemon/UpdateTarget.h"

#include <langinfo.h>
#include <sysexits.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>

namespace {

using namespace morvex::daemon;

// The journal, the unit's status and the outcome texts are UTF-8 whatever locale the service
// manager gives (often none, "C").
void UseUtf8() {
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

// --status and --history: what the state holds, read with the configuration alone (a health
// check needs no token).
int ShowState(const Options& options) {
    Configuration configuration;
    try {
        configuration = ReadConfiguration(options.configuration, options.configurationNamed);
    } catch (const ConfigurationError& failure) {
        std::fprintf(stderr, "morvexd: %s\n", failure.what());
        return EX_CONFIG;
    }
    const std::string folder = StateFolder(configuration);
    std::vector<HostState> state;
    if (folder.empty()) {
        std::fprintf(stderr, "morvexd: no state folder (no state_dir, STATE_DIRECTORY, "
                             "XDG_STATE_HOME or HOME)\n");
    } else {
        std::string warning;
        state = StateFile(folder).Load(warning);
        if (!warning.empty()) {
            std::fprintf(stderr, "morvexd: %s\n", warning.c_str());
        }
    }
    if (options.mode == Options::Mode::kStatus) {
        return PrintStatus(StateNames(TargetsOf(configuration)), state, std::time(nullptr), stdout);
    }
    const std::string& hostname = options.historyHostname;
    const int code = PrintHistory(state, hostname, stdout);
    const bool any = std::ranges::any_of(state, [&](const HostState& host) {
        return !host.history.empty() && (hostname.empty() || IsTarget(host, hostname, host.family));
    });
    if (!any) {
        std::fprintf(stderr, "morvexd: no address change recorded%s%s in %s\n",
                     hostname.empty() ? "" : " for ", hostname.c_str(),
                     folder.empty() ? "no state folder" : StateFile(folder).Path().c_str());
    }
    return code;
}

} // namespace

int main(int argc, char** argv) {
    UseUtf8();
    // The request code traces each reply chunk on std::cout for the desktop program; the daemon's
    // standard output carries only --once's outcomes (and, under systemd, goes to the journal).
    std::cout.rdbuf(nullptr);

    Options options;
    std::string error;
    if (!ParseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "morvexd: %s\n%s", error.c_str(), UsageText().c_str());
        return EX_USAGE;
    }
    if (options.mode == Options::Mode::kHelp) {
        std::fputs(UsageText().c_str(), stdout);
        return EXIT_SUCCESS;
    }
    if (options.mode == Options::Mode::kVersion) {
        std::printf("morvexd %s (service hosts %s and %s)\n", MORVEX_VERSION,
                    morvex::build::kPrimaryHost, morvex::build::kSecondaryHost);
        return EXIT_SUCCESS;
    }

    if (options.mode == Options::Mode::kStatus || options.mode == Options::Mode::kHistory) {
        return ShowState(options);
    }

    Settings settings;
    try {
        settings = ReadSettings(options.configuration, options.configurationNamed,
                                std::getenv("CREDENTIALS_DIRECTORY"));
    } catch (const ConfigurationError& failure) {
        std::fprintf(stderr, "morvexd: %s\n", failure.what());
        return EX_CONFIG;
    }
    if (options.mode == Options::Mode::kCheck) {
        std::printf("%s: ok: updates %s, token from %s\n", settings.configuration.path.c_str(),
                    HostnameList(settings.configuration).c_str(), settings.token.source.c_str());
        return EXIT_SUCCESS;
    }

    DaemonLog log;
    std::unique_ptr<DebugToLog> debugToLog;
    std::unique_ptr<DebugDropped> debugDropped;
    if (options.debug) {
        debugToLog = std::make_unique<DebugToLog>(log);
    } else {
        debugDropped = std::make_unique<DebugDropped>();
    }
    if (options.mode == Options::Mode::kOnce) {
        return RunOnce(settings, log);
    }
    return RunService(std::move(settings), options, log);
}
