// A small program that the platform tests run as a separate process, often copied under another
// name or into another folder, on every system:
//   name                 prints the application name
//   path                 prints the executable's path
//   lock                 prints "first" or "second"; a first copy then holds the instance lock
//                        until its standard input closes
//   autostart            registers the auto-start entry and prints the debug lines it wrote
//   write-hostname TEXT  stores TEXT as the host name and ends at once, without any clean-up
//   end-now CODE         writes a line to standard output and one to standard error, left in
//                        their buffers, and ends at once with CODE
//   (nothing)            what the auto-start entry runs: writes the executable's path to the
//                        file named by MORVEX_TEST_LAUNCH_RECORD
#include "RecordingDebugSink.h"
#include "app/ApplicationName.h"
#include "app/AutoStart.h"
#include "app/ProcessEnd.h"
#include "app/SettingsStore.h"
#include "app/SingleInstance.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace {

int HoldLock() {
    if (!morvex::IsFirstInstance()) {
        std::puts("second");
        return 0;
    }
    std::puts("first");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}

int RecordLaunch() {
    const char* record = std::getenv("MORVEX_TEST_LAUNCH_RECORD");
    if (record == nullptr) {
        return 2;
    }
    std::ofstream(record) << morvex::ExecutablePath();
    return 0;
}

// Told if they run: EndProcessNow must end the process before either does.
struct TellsItsEnd {
    ~TellsItsEnd() { std::puts("static object destroyed"); }
};

[[noreturn]] void EndNow(int code) {
    static const TellsItsEnd object;
    std::atexit([] { std::puts("exit handler ran"); });
    // A pipe makes standard output fully buffered: the line is still in the buffer here.
    std::setvbuf(stderr, nullptr, _IOFBF, BUFSIZ);
    std::fputs("to standard output\n", stdout);
    std::fputs("to standard error\n", stderr);
    morvex::EndProcessNow(code);
}

} // namespace

int main(int argc, char** argv) {
    // The locale's encoding is the narrow one on Linux; Windows takes the code page from the
    // manifest (UTF-8).
    std::setlocale(LC_ALL, "C.UTF-8");
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "name") {
        std::puts(morvex::ApplicationName().c_str());
        return 0;
    }
    if (command == "path") {
        std::puts(morvex::ExecutablePath().c_str());
        return 0;
    }
    if (command == "lock") {
        return HoldLock();
    }
    if (command == "autostart") {
        const morvex::testing::RecordingDebugSink sink;
        morvex::RegisterAutoStart();
        for (const std::string& line : sink.Lines()) {
            std::puts(line.c_str());
        }
        return 0;
    }
    if (command == "write-hostname" && argc == 3) {
        morvex::SettingsStore settings(morvex::ApplicationName());
        std::string error;
        const bool written = settings.WriteHostname(argv[2], error);
        // Ends like a process that is killed right after the call: nothing runs after it.
        morvex::EndProcessNow(written ? 0 : 1);
    }
    if (command == "end-now" && argc == 3) {
        EndNow(std::atoi(argv[2]));
    }
    if (command.empty()) {
        return RecordLaunch();
    }
    std::fprintf(stderr, "unknown command\n");
    return 2;
}
