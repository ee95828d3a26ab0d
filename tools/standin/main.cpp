// morvex-standin: the stand-in service as a program, for manual runs, whole-program tests and
// benchmarks. Stops on SIGINT or SIGTERM.
#include "standin/CommandLine.h"
#include "standin/RequestLogText.h"
#include "standin/StandInService.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace {

using namespace morvex::standin;

constexpr int kUsageError = 2;

void PrintRecord(const RequestRecord& record) {
    std::cout << FormatUtc(record.receivedWall) << ' ' << record.listener << ' ' << record.path
              << ' ';
    if (record.status == 0) {
        std::cout << "- (no answer)";
    } else {
        std::cout << record.status;
    }
    if (!record.answer.empty()) {
        std::string answer = record.answer; // one line per host name: kept on one line here
        std::ranges::replace(answer, '\n', ' ');
        std::cout << " (" << answer << ')';
    }
    std::cout << std::endl;
}

int Run(const Options& options, const sigset_t& stopSignals) {
    std::vector<Account> accounts;
    if (options.accountsFile) {
        accounts = LoadAccounts(*options.accountsFile);
    }
    // After the file's accounts, so that a file can redefine the demo token.
    accounts.push_back(DemoAccount());

    StandInService service(std::move(accounts));
    if (!options.quiet) {
        service.SetRequestObserver(PrintRecord);
    }
    for (const Endpoint& endpoint : service.Start(options.endpoints)) {
        std::cout << "morvex-standin: listening on " << endpoint.address << ':' << endpoint.port
                  << std::endl;
    }
    int received = 0;
    sigwait(&stopSignals, &received);
    service.Stop();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Blocked before any thread starts, so every thread inherits it and only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    Options options;
    try {
        options = ParseCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& error) {
        std::cerr << "morvex-standin: " << error.what() << '\n' << kUsage;
        return kUsageError;
    }
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }
    try {
        return Run(options, stopSignals);
    } catch (const std::runtime_error& error) {
        // A bad accounts file or an address that cannot be bound.
        std::cerr << "morvex-standin: " << error.what() << '\n';
        return kUsageError;
    }
}
