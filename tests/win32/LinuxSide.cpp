#include "LinuxSide.h"

#include "WaitUntil.h"
#include "common/windows/UniqueHandle.h"
#include "common/windows/WideText.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace morvex::testing {
namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        throw std::runtime_error(std::string(name) +
                                 " is not set: run the suite through tests/windows/gui-session.sh");
    }
    return value;
}

// The Windows side's name of a Linux path: Wine shows the Linux root as a drive of its own.
std::filesystem::path WindowsPath(const std::string& linuxPath) {
    return std::filesystem::absolute(std::filesystem::path(Utf8ToWide(linuxPath)));
}

// Runs `command` with the Linux shell and waits until it has ended (at most a minute). Wine gives
// no exit code for a Linux process, so the command itself marks its success in a file.
void RunShell(const std::string& command) {
    const std::string done = ArtifactsFolder() + "/.command-done";
    std::filesystem::remove(WindowsPath(done));
    std::wstring line = Utf8ToWide("/bin/sh -c \"" + command + " && touch '" + done + "'\"");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        throw std::runtime_error("cannot start /bin/sh: " + std::to_string(GetLastError()));
    }
    const UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);
    if (!WaitUntil([&] { return std::filesystem::exists(WindowsPath(done)); },
                   std::chrono::minutes(1))) {
        throw std::runtime_error("this did not succeed: " + command);
    }
}

} // namespace

std::string ArtifactsFolder() {
    return Environment("MORVEX_GUI_ARTIFACTS");
}

std::filesystem::path ArtifactsPath() {
    return WindowsPath(ArtifactsFolder());
}

void Screenshot(std::string_view name) {
    const std::string file = ArtifactsFolder() + "/" + std::string(name) + ".png";
    RunShell("import -display \\\"$DISPLAY\\\" -window root '" + file + "'");
}

void ClickAt(POINT at, int button) {
    std::ostringstream command;
    command << "xdotool mousemove " << at.x << ' ' << at.y << " click " << button;
    RunShell(command.str());
}

void TypeKey(std::string_view key) {
    RunShell("xdotool key " + std::string(key));
}

std::string BrowserLog() {
    std::ifstream file(WindowsPath(Environment("MORVEX_BROWSER_LOG")));
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace morvex::testing
