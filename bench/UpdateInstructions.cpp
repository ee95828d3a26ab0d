// Counts the instructions of one request and one address update of the program, and of a bare
// libcurl GET of the same reply, with callgrind: the program runs itself under
//   valgrind --tool=callgrind --collect-atstart=no
// with collection switched on only around each call and the counts dumped after it, then reads
// the dumps and prints table rows of the median per call. The stand-in service stays in this
// process, outside valgrind, so that its work is never counted.
//   update_instructions [ROUNDS]
#include "BareGet.h"
#include "TableRows.h"
#include "service/HttpGet.h"
#include "service/ServiceClient.h"
#include "service/ServiceHosts.h"
#include "service/ServicePaths.h"
#include "standin/StandInService.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kDefaultRounds = 25;
// Warm-up rounds run the same calls but their counts are thrown away, so one-time costs of the
// first calls stay out of the medians.
constexpr int kWarmUp = 3;

class DiscardingDisplay final : public morvex::DisplayHandOver {
public:
    void HandOver(morvex::DisplayChange) override {}
};

// Under callgrind: each subject once per round, in turn, its count dumped under its own name.
int MeasureUnderCallgrind(const std::vector<std::string_view>& args) {
    // Outside valgrind the callgrind client requests do nothing, so a native run would finish
    // without leaving a single dump.
    if (!RUNNING_ON_VALGRIND) {
        std::fprintf(stderr, "update_instructions: --measure runs only under callgrind\n");
        return 2;
    }
    const std::string address(args[0]);
    const auto port = static_cast<std::uint16_t>(std::stoi(std::string(args[1])));
    const int rounds = std::stoi(std::string(args[2]));
    const morvex::ScopedServiceHosts hosts(
        {morvex::ServiceHost{address, port}, morvex::ServiceHost{address, port}});

    // Built once, ahead of the measured stretch, so the "request" subject does not count the
    // making of its path.
    const std::string path = morvex::UpdatePath(morvex::bench::kToken, morvex::bench::kHostname);
    DiscardingDisplay display;
    morvex::ServiceClient client(display);
    int interval = 30;
    const morvex::bench::BareGet bareGet(address, port);
    // These names end up in the dumps' trigger lines and are the keys main() looks up, so a name
    // changed here must change there too.
    const std::vector<std::pair<const char*, std::function<bool()>>> subjects = {
        {"request",
         [&] {
             std::string reply;
             std::string error;
             return morvex::HttpGet(path, reply, error) == morvex::RequestEnd::kAnswered;
         }},
        {"update",
         [&] {
             return client.UpdateDynDNS(morvex::bench::kToken, morvex::bench::kHostname, interval);
         }},
        {"bare", [&] { return bareGet.Once(); }},
    };
    // Rounds below zero are the warm-up: with 25 rounds the loop runs from -3 to 24, which is 28
    // calls of each subject and 25 dumps.
    for (int round = -kWarmUp; round < rounds; ++round) {
        for (const auto& [name, once] : subjects) {
            // Collection starts switched off, so the first toggle turns it on and the second turns
            // it off. They must stay paired around the call alone; an odd number of toggles would
            // count everything except the calls.
            CALLGRIND_TOGGLE_COLLECT;
            const bool ok = once();
            CALLGRIND_TOGGLE_COLLECT;
            if (!ok) {
                std::fprintf(stderr, "update_instructions: a request failed\n");
                return 1;
            }
            if (round >= 0) {
                // Dumping also resets the counters, so each dump holds exactly one call of one
                // subject.
                CALLGRIND_DUMP_STATS_AT(name);
            } else {
                // Without this reset the warm-up calls would be added to the first dump of round
                // 0.
                CALLGRIND_ZERO_STATS;
            }
        }
    }
    return 0;
}

// Instructions per dump, by the name the dump was taken under ("Client Request: NAME").
std::map<std::string, std::vector<double>> ReadDumps(const std::filesystem::path& folder) {
    std::map<std::string, std::vector<double>> counts;
    constexpr std::string_view kTrigger = "desc: Trigger: Client Request: ";
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        std::ifstream dump(file.path());
        std::string name;
        // A dump states its trigger ahead of its summary. Files without a client-request trigger,
        // such as the dump at program end or valgrind's log, leave `name` empty and add nothing.
        for (std::string line; std::getline(dump, line);) {
            if (line.rfind(kTrigger, 0) == 0) {
                name = line.substr(kTrigger.size());
            } else if (line.rfind("summary: ", 0) == 0 && !name.empty()) {
                // The count starts after the 9 characters of "summary: ", so "summary: 51234" adds
                // 51234.
                counts[name].push_back(std::stod(line.substr(9)));
            }
        }
    }
    return counts;
}

int RunCallgrind(const std::string& self, const std::filesystem::path& folder,
                 const std::vector<std::string>& measureArgs) {
    const std::string outFile = "--callgrind-out-file=" + (folder / "callgrind.out").string();
    const std::string log = (folder / "valgrind.log").string();
    std::vector<std::string> args = {
        "valgrind", "--tool=callgrind", "--collect-atstart=no", outFile, self, "--measure"};
    args.insert(args.end(), measureArgs.begin(), measureArgs.end());
    // The pointers lead into the strings of `args`, so they are taken only once that vector has
    // stopped growing. The list is also finished before the fork, since allocating in the child
    // could block on a lock that another thread held at that moment.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        // Only exec-safe calls here: this process has the stand-in's threads.
        const int devNull = open("/dev/null", O_WRONLY);
        const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(devNull, STDOUT_FILENO); // every reply delivery prints a line
        dup2(logFd, STDERR_FILENO);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails, for instance when valgrind is not installed. _exit skips
        // the exit handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit code and counts as a failure with 1.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    if (code != 0) {
        std::fprintf(stderr, "update_instructions: callgrind ended with %d; its log:\n", code);
        std::ifstream text(log);
        std::fprintf(stderr, "%s\n", std::string(std::istreambuf_iterator<char>(text), {}).c_str());
    }
    return code;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--measure") {
        if (args.size() != 4) {
            return 2;
        }
        return MeasureUnderCallgrind({args.begin() + 1, args.end()});
    }
    // atoi gives 0 for text that is no number, so "abc" ends at the usage message just as 0 or -5
    // does.
    const int rounds = args.empty() ? kDefaultRounds : std::atoi(argv[1]);
    if (rounds <= 0) {
        std::fprintf(stderr, "usage: update_instructions [ROUNDS]\n");
        return 2;
    }

    morvex::standin::StandInService service;
    // Port 0 lets the system pick a free port; the one it chose comes back in `bound` and is
    // handed to the child.
    const auto bound = service.Start({{"127.0.0.1", 0}});
    char folderTemplate[] = "/tmp/morvex-callgrind-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr) {
        std::perror("update_instructions: mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = folderTemplate;
    // The /proc link gives this binary's own path whatever the working directory or argv[0]. The
    // call returns only after the child has ended, so the service answers throughout the
    // measurement.
    const int code =
        RunCallgrind(std::filesystem::read_symlink("/proc/self/exe"), folder,
                     {bound[0].address, std::to_string(bound[0].port), std::to_string(rounds)});
    service.Stop();
    // The dumps must be read before the folder is removed, which happens after a failed run as
    // well.
    const auto counts = code == 0 ? ReadDumps(folder) : decltype(ReadDumps(folder)){};
    std::filesystem::remove_all(folder);
    if (code != 0) {
        return 1;
    }
    for (const char* name : {"request", "update", "bare"}) {
        const auto found = counts.find(name);
        // Each subject must have one dump per round; otherwise its median would rest on an
        // incomplete run.
        if (found == counts.end() || found->second.size() != static_cast<std::size_t>(rounds)) {
            std::fprintf(stderr, "update_instructions: the dumps for '%s' are missing\n", name);
            return 1;
        }
    }
    using morvex::bench::Median;
    const morvex::bench::Comparison bare{"bare libcurl GET, same reply", Median(counts.at("bare"))};
    morvex::bench::PrintRow(STDOUT_FILENO, "one request, instructions (callgrind)",
                            "morvex HttpGet", Median(counts.at("request")), bare);
    morvex::bench::PrintRow(STDOUT_FILENO, "one update, instructions (callgrind)",
                            "morvex UpdateDynDNS (request, reading, display)",
                            Median(counts.at("update")), bare);
    return 0;
}
