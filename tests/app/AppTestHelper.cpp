// A small program that the platform tests run as a separate process, often copied under another
// name or into another folder:
//   name                 prints the application name
//   lock                 prints "first" or "second"; a first copy then holds the instance lock
//                        until its standard input closes
//   autostart            registers the auto-start entry and prints the debug lines it wrote
//   write-hostname TEXT  stores TEXT as the host name and ends at once, without any clean-up
//   (nothing)            what the auto-start entry runs: writes the executable's path to the
//                        file named by MORVEX_TEST_LAUNCH_RECORD
#include "RecordingDebugSink.h"
#include "app/ApplicationName.h"
#include "app/AutoStart.h"
#include "app/SettingsStore.h"
#include "app/SingleInstance.h"

#include <unistd.h>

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
    char byte = 0;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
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

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C.UTF-8");
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "name") {
        std::puts(morvex::ApplicationName().c_str());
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
        _exit(written ? 0 : 1);
    }
    if (command.empty()) {
        return RecordLaunch();
    }
    std::fprintf(stderr, "unknown command\n");
    return 2;
}
